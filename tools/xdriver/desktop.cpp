// Desktops around the virtual X server: a window manager, or a Wayland compositor and its
// Xwayland.
#include "desktop.h"

#include "settle.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace xdriver {

namespace {

// Weston's line when its X server takes clients; it picks the first free display number itself.
constexpr const char *kXwaylandListening = "xserver listening on display :";
// The title of Weston's output window on the X server underneath (the X11 backend names it).
constexpr const char *kWestonOutputTitle = "Weston Compositor - screen0";
// Display numbers looked at, from 0 up, for ones that other servers answer.
constexpr int kDisplayNumbers = 1000;
// Free display numbers whose abstract sockets are held while Weston takes one of them.
constexpr size_t kHeldNumbers = 8;
// How long a pointer motion of the compositor's seat may take to reach Xwayland.
constexpr double kSeatPatience = 5.0;
// How long one try of the compositor's placement waits for the seat's motion to arrive.
constexpr double kPlacementTry = 0.5;
// How long a stopped window manager or compositor and its clients get to end by themselves.
constexpr double kStopPatience = 5.0;
// How long a window manager may take to settle after it announced itself. Openbox announces
// itself before it is done starting, and a window mapped before then may never be shown: with
// fontconfig's cache empty, as on a new machine, openbox builds it in that time, and the
// program's window, opened meanwhile, stayed unmapped for good (tried with a private empty
// cache: 30 s without a window, where waiting for openbox to settle first took 1.3 s in all).
constexpr double kFirstStartPatience = 10 * kPatience;

std::string readFile(const std::string &path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Whether the pointer on `display` is at root point (x, y).
bool pointerAt(Display *display, int x, int y) {
  Window root, child;
  int rootX = -1, rootY = -1, windowX, windowY;
  unsigned mask;
  return XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX,
                       &windowY, &mask) &&
         rootX == x && rootY == y;
}

// Whether a viewable top-level window covers root point (x, y).
bool windowAt(Display *display, int x, int y) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    return false;
  bool covered = false;
  for (unsigned i = 0; i < count && !covered; ++i) {
    XWindowAttributes a;
    covered = XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
              x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height;
  }
  if (children) XFree(children);
  return covered;
}

Window inputFocus(Display *display) {
  Window focus = 0;
  int revert;
  XGetInputFocus(display, &focus, &revert);
  return focus;
}

// Writes `text` to the file at `path` with one write, as /proc's id maps want.
bool writeOnce(const char *path, const std::string &text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written;
}

// Moves the calling process into a network namespace of its own: as root directly, otherwise
// inside a user namespace of its own where it keeps its user and group ids. Only for a child
// between fork and exec (a user namespace wants a process of one thread).
bool leaveNetwork() {
  if (unshare(CLONE_NEWNET) == 0) return true;
  const std::string uid = std::to_string(getuid()), gid = std::to_string(getgid());
  return unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0 && writeOnce("/proc/self/setgroups", "deny") &&
         writeOnce("/proc/self/uid_map", uid + " " + uid + " 1") &&
         writeOnce("/proc/self/gid_map", gid + " " + gid + " 1");
}

// Makes the lock file of display `number` as an X server does, naming this process; false
// when it exists already.
bool lockNumber(const std::string &lock) {
  const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
  if (fd < 0) return false;
  char pid[16];
  const int size = std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(getpid()));
  const bool written = write(fd, pid, static_cast<size_t>(size)) == size;
  close(fd);
  if (!written) unlink(lock.c_str());
  return written;
}

// Display numbers kept from others while Weston, which takes the first number without a lock
// file here, starts: the abstract sockets of the first kHeldNumbers numbers without one are
// held (holdAbstractSocket), and the numbers before them that another server answers on its
// abstract socket (one started with -displayfd takes no lock file) get a lock file naming this
// process, which Weston passes by.
struct HeldNumbers {
  std::map<std::string, int> sockets;  // by number; -1 where the name was bound already
  std::vector<std::string> locks;

  HeldNumbers() {
    for (int n = 0; n < kDisplayNumbers && sockets.size() < kHeldNumbers; ++n) {
      const std::string number = std::to_string(n);
      const std::string lock = "/tmp/.X" + number + "-lock";
      if (access(lock.c_str(), F_OK) == 0) continue;
      if (abstractSocketAnswers(number)) {
        if (lockNumber(lock)) locks.push_back(lock);
        continue;
      }
      sockets[number] = holdAbstractSocket(number);
    }
  }
  // Gives up the lock files and every socket but the one of `kept` (":N"), which it returns.
  int release(const std::string &kept = "") {
    for (const std::string &lock : locks) unlink(lock.c_str());
    locks.clear();
    int held = -1;
    for (const auto &[number, fd] : sockets) {
      if (":" + number == kept)
        held = fd;
      else if (fd >= 0)
        close(fd);
    }
    sockets.clear();
    return held;
  }
};

void fakeMotion(Display *display, int x, int y) {
  XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
  XSync(display, False);
}

}  // namespace

DesktopKind desktopKind(const std::string &name) {
  if (name == "bare") return DesktopKind::Bare;
  if (name == "openbox") return DesktopKind::Openbox;
  if (name == "weston") return DesktopKind::Weston;
  throw std::invalid_argument("xdriver: no desktop called \"" + name +
                              "\" (bare, openbox or weston)");
}

Desktop::Desktop(DesktopKind kind, int width, int height)
    : kind_(kind), screen_(width, height), name_(screen_.name()), display_(screen_.display()) {
  if (kind_ == DesktopKind::Bare) return;
  char directory[] = "/tmp/xdriver-desktop-XXXXXX";  // mode 0700, as XDG_RUNTIME_DIR must be
  if (!mkdtemp(directory)) throw std::runtime_error("xdriver: cannot make a private directory");
  directory_ = directory;
  // The compositor's Xwayland and clients are its children; should it end first, they become
  // this process's, to be collected when the desktop stops.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  try {
    if (kind_ == DesktopKind::Openbox) {
      startManager({"openbox", "--config-file", XDRIVER_OPENBOX_CONFIG, "--sm-disable"});
      waitForOpenbox();
    } else {
      // The X11 backend, the only one with a seat that takes input here; no weston.ini, no idle
      // blanking.
      // Its own network namespace: Weston gives its Xwayland an abstract socket besides the
      // socket file, and an abstract socket is reached from the whole network namespace,
      // roots with a /tmp of their own included, where clients of the same display number
      // would land on it. Weston needs no network; the programs reach Xwayland through the
      // socket file, and Weston reaches the server underneath through that one's. Numbers are
      // kept from servers outside meanwhile (HeldNumbers), which look at abstract sockets
      // alone when started with -displayfd.
      HeldNumbers held;
      try {
        startManager({"weston", "--backend=x11-backend.so", "--use-pixman", "--xwayland",
                      "--no-config", "--idle-time=0", "--width=" + std::to_string(width),
                      "--height=" + std::to_string(height)},
                     true);
        connectToXwayland();
      } catch (...) {
        held.release();
        throw;
      }
      // The abstract socket of Xwayland's number stays held for the desktop's life.
      abstractHold_ = held.release(name_);
    }
  } catch (...) {
    stopManager();
    throw;
  }
}

Desktop::~Desktop() {
  if (display_ != screen_.display()) closeConnection(display_);
  stopManager();
  if (abstractHold_ >= 0) close(abstractHold_);
}

void Desktop::startManager(const std::vector<std::string> &argv, bool ownNetwork) {
  const std::string logPath = directory_ + "/log";
  const std::string displayName = screen_.name();
  manager_ = fork();
  if (manager_ == 0) {
    // Its own process group, so that it is stopped with whatever it starts.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive the test that started it
    const int null = open("/dev/null", O_RDONLY);
    const int output = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (null < 0 || output < 0) _exit(127);
    dup2(null, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    setenv("DISPLAY", displayName.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", directory_.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("WAYLAND_SOCKET");
    if (ownNetwork && !leaveNetwork()) {
      std::fprintf(stderr,
                   "xdriver: no network namespace of its own for %s (%s): it needs root "
                   "or user namespaces\n",
                   argv[0].c_str(), std::strerror(errno));
      _exit(127);
    }
    std::vector<char *> args(argv.size() + 1, nullptr);
    std::transform(argv.begin(), argv.end(), args.begin(),
                   [](const std::string &a) { return const_cast<char *>(a.c_str()); });
    execvp(args[0], args.data());
    std::fprintf(stderr, "xdriver: cannot run %s (is it installed?)\n", args[0]);
    _exit(127);
  }
  if (manager_ < 0) throw std::runtime_error("xdriver: fork failed");
  setpgid(manager_, manager_);
}

bool Desktop::managerEnded() {
  if (manager_ < 0 || managerEnded_) return managerEnded_;
  int status;
  if (waitpid(manager_, &status, WNOHANG) != manager_) return false;
  managerEnded_ = true;
  managerStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

void Desktop::waitForOpenbox() {
  // A window manager announces itself on the root once it redirects the windows' requests.
  Display *server = screen_.display();
  const Atom check = XInternAtom(server, "_NET_SUPPORTING_WM_CHECK", False);
  const bool ready = waitUntil([&] {
    if (managerEnded()) return true;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *value = nullptr;
    const bool set =
        XGetWindowProperty(server, DefaultRootWindow(server), check, 0, 1, False, XA_WINDOW, &type,
                           &format, &count, &after, &value) == Success &&
        count == 1;
    if (value) XFree(value);
    return set;
  });
  if (!ready || managerEnded())
    throw std::runtime_error("xdriver: openbox did not start\n" + log());
  // From here on every wait on the display waits for openbox too: the frames it draws, the
  // focus it gives.
  watchProcess(name_, manager_);
  std::string busy;
  if (!waitUntil([&] { return managerEnded() || processesSettled(server, &busy); },
                 kFirstStartPatience) ||
      managerEnded())
    throw std::runtime_error("xdriver: openbox never settled after starting: " + busy + "\n" +
                             log());
}

void Desktop::connectToXwayland() {
  std::string number;
  const bool listening = waitUntil([&] {
    if (managerEnded()) return true;
    const std::string text = log();
    const size_t at = text.find(kXwaylandListening);
    if (at == std::string::npos) return false;
    const size_t from = at + std::string(kXwaylandListening).size();
    const size_t to = text.find_first_not_of("0123456789", from);
    if (to == std::string::npos) return false;  // the line is still being written
    number = text.substr(from, to - from);
    return !number.empty();
  });
  if (!listening || managerEnded())
    throw std::runtime_error("xdriver: weston did not start its X server\n" + log());
  name_ = ":" + number;
  // Weston, in a network namespace of its own, took a number free in this /tmp; a server
  // outside that answers the number on its abstract socket here would get its clients.
  if (abstractSocketAnswers(number))
    throw std::runtime_error("xdriver: another server answers " + name_ +
                             " on its abstract socket, where Xwayland's clients would go");
  // Weston starts Xwayland for the first client and stops it after the last: the driver's own
  // connection keeps it for the desktop's life.
  Display *xwayland = nullptr;
  waitUntil([&] { return managerEnded() || (xwayland = XOpenDisplay(name_.c_str())) != nullptr; });
  if (!xwayland)
    throw std::runtime_error("xdriver: cannot open Xwayland on " + name_ + "\n" + log());
  display_ = xwayland;
  surviveConnectionLoss(display_);
  output_ = findWindow(screen_.display(), kWestonOutputTitle);
  if (!output_) throw std::runtime_error("xdriver: weston's output window never showed\n" + log());
  // XTest input reaches the programs through Xwayland, but Xwayland also follows the seat's
  // pointer whenever the compositor reports it: a press could land where the seat is. The seat
  // goes wherever the driver sends the pointer.
  setPointerCompanion(display_, [this](int x, int y) { moveSeatPointer(x, y); });
}

void Desktop::moveSeatPointer(int x, int y) {
  const Geometry output = geometry(screen_.display(), output_);
  fakeMotion(screen_.display(), output.x + x, output.y + y);
  // Over an X window the compositor hands the motion on to Xwayland; it must be there before the
  // next event, or it could come after it and undo it.
  if (windowAt(display_, x, y)) waitUntil([&] { return pointerAt(display_, x, y); }, kSeatPatience);
}

bool Desktop::waitUntilManaged(Window window, double seconds) {
  if (kind_ == DesktopKind::Bare) return isViewable(display_, window);
  return waitUntil(
             [&] {
               if (!trouble().empty()) return true;
               const Window frame = topLevel(display_, window);
               if (!frame || frame == window || inputFocus(display_) != window) return false;
               if (kind_ != DesktopKind::Weston) return true;
               // Xwayland's pointer away from the window, the seat's onto its middle: Xwayland's
               // arrives there only once the compositor shows the window where X has it.
               const Geometry g = geometry(display_, window);
               const Geometry f = geometry(display_, frame);
               const int width = DisplayWidth(display_, DefaultScreen(display_));
               const int height = DisplayHeight(display_, DefaultScreen(display_));
               const int awayX = f.x > 0 ? 0 : width - 1, awayY = f.y > 0 ? 0 : height - 1;
               const int x = g.x + g.width / 2, y = g.y + g.height / 2;
               const Geometry output = geometry(screen_.display(), output_);
               fakeMotion(display_, awayX, awayY);
               fakeMotion(screen_.display(), output.x + awayX, output.y + awayY);
               fakeMotion(screen_.display(), output.x + x, output.y + y);
               return waitUntil([&] { return pointerAt(display_, x, y); }, kPlacementTry);
             },
             seconds) &&
         trouble().empty();
}

std::string Desktop::trouble() {
  if (kind_ == DesktopKind::Bare) return "";
  const char *manager = kind_ == DesktopKind::Openbox ? "openbox" : "weston";
  std::string what;
  if (managerEnded())
    what = std::string(manager) + " ended early, status " + std::to_string(managerStatus_);
  else if (connectionLost(display_))
    what = "the connection to Xwayland (" + name_ + ") was lost";
  else if (connectionLost(screen_.display()))
    what = "the connection to Xvfb (" + screen_.name() + ") was lost";
  return what.empty() ? what : what + "; " + manager + "'s output:\n" + log();
}

std::string Desktop::log() const { return directory_.empty() ? "" : readFile(directory_ + "/log"); }

void Desktop::stopManager() {
  if (manager_ > 0) {
    forgetProcess(manager_);
    kill(-manager_, SIGTERM);
    if (!waitUntil([&] { return managerEnded(); }, kStopPatience)) {
      kill(-manager_, SIGKILL);
      waitUntil([&] { return managerEnded(); });
    }
    // Its children, ours now, end when they lose it; those that do not are made to.
    const bool alone = waitUntil(
        [&] {
          while (waitpid(-manager_, nullptr, WNOHANG) > 0) {
          }
          return kill(-manager_, 0) != 0 && errno == ESRCH;
        },
        kStopPatience);
    if (!alone) {
      kill(-manager_, SIGKILL);
      while (waitpid(-manager_, nullptr, 0) > 0) {
      }
    }
    manager_ = -1;
  }
  if (!directory_.empty()) {
    std::error_code ignored;  // the log, and the compositor's socket and lock file
    std::filesystem::remove_all(directory_, ignored);
    directory_.clear();
  }
}

}  // namespace xdriver
