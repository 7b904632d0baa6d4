// Virtual X server, program launcher, window lookup, capture and XTest input.
#include "xdriver.h"

#include "settle.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace xdriver {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPollInterval = std::chrono::milliseconds(10);

// X errors (a window that went away, say) must not end the test process: they are ignored and
// the calls concerned return empty results.
int ignoreXError(Display * /*display*/, XErrorEvent * /*error*/) { return 0; }

Clock::time_point deadlineAfter(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(seconds * patienceFactor()));
}

// Why the last wait that gave up did so.
std::string &lastWaitFailure() {
  static std::string why;
  return why;
}

// What the window showed when the last wait for a picture gave up.
Image &lastPicture() {
  static Image picture;
  return picture;
}

// Displays where a wait for the programs to take an input gave up: the next inputs there do not
// wait again, so that a program that hangs fails its test within one deadline, not one for each
// event sent to it. A wait that succeeds there clears it.
std::set<std::string> &unsettledDisplays() {
  static std::set<std::string> displays;
  return displays;
}

// Displays where inputs are sent as a burst (InputBurst): how many bursts are open there.
std::map<std::string, int> &bursts() {
  static std::map<std::string, int> open;
  return open;
}

// Waits until the programs on the display have taken what was sent to them (see settle.cpp).
bool waitUntilSettled(Display *display, double seconds) {
  const std::string name = DisplayString(display);
  if (unsettledDisplays().count(name) || bursts()[name] > 0) return false;
  std::string why;
  if (waitUntil([&] { return connectionLost(display) || processesSettled(display, &why); },
                seconds))
    return true;
  unsettledDisplays().insert(name);
  lastWaitFailure() = "the program never settled: " + why;
  std::fprintf(stderr, "xdriver: %s\n", lastWaitFailure().c_str());
  return false;
}

void redirectToDevNull(int fd) {
  const int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, fd);
    close(null);
  }
}

KeyCode modifierKey(Display *display, unsigned modifier) {
  switch (modifier) {
    case Shift: return XKeysymToKeycode(display, XK_Shift_L);
    case Ctrl: return XKeysymToKeycode(display, XK_Control_L);
    default: return XKeysymToKeycode(display, XK_Alt_L);
  }
}

// Hands the input events queued so far to the server; `settle`: and waits for the programs to
// take them.
void deliver(Display *display, bool settle = true) {
  XSync(display, False);
  if (settle) waitUntilSettled(display, kPatience);
}

// Sends a key's press or release; `settle`: and waits for the programs to take it.
void fakeKey(Display *display, KeyCode code, bool press, bool settle = true) {
  XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime);
  deliver(display, settle);
}

// Connections whose server went away; Xlib answers every later call on them at once.
std::set<const Display *> &lostConnections() {
  static std::set<const Display *> lost;
  return lost;
}

void rememberLostConnection(Display *display, void * /*data*/) {
  lostConnections().insert(display);
}

// Xlib's own handler ends the process; this one says what happened and leaves the rest to each
// connection's exit handler, which is Xlib's (ending it) unless surviveConnectionLoss replaced it.
int leaveConnectionLossToExitHandler(Display *display) {
  std::fprintf(stderr, "xdriver: the connection to X server %s was lost\n", DisplayString(display));
  return 0;
}

// Pointers that follow the driver's, by display (see setPointerCompanion).
std::map<Display *, std::function<void(int, int)>> &pointerCompanions() {
  static std::map<Display *, std::function<void(int, int)>> companions;
  return companions;
}

}  // namespace

void surviveConnectionLoss(Display *display) {
  XSetIOErrorHandler(leaveConnectionLossToExitHandler);
  XSetIOErrorExitHandler(display, rememberLostConnection, nullptr);
}

bool connectionLost(const Display *display) { return lostConnections().count(display) > 0; }

void closeConnection(Display *display) {
  pointerCompanions().erase(display);
  XCloseDisplay(display);
  lostConnections().erase(display);
}

double patienceFactor() {
  static const double factor = [] {
    const char *setting = std::getenv("NCUBES_TEST_PATIENCE");
    const double value = setting ? std::atof(setting) : 1.0;
    return value > 0 ? value : 1.0;  // unset, 0 or not a number: as written
  }();
  return factor;
}

std::string whyWaitFailed() { return lastWaitFailure(); }

Image pictureOfFailedWait() { return lastPicture(); }

bool waitUntil(const std::function<bool()> &ready, double seconds) {
  const auto deadline = deadlineAfter(seconds);
  for (;;) {
    if (ready()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

// ---------------------------------------------------------------------------------------------
// Virtual display

namespace {

// Display numbers tried, from 0 up, for a virtual display.
constexpr int kDisplayNumbers = 1000;

void stopServer(pid_t pid) {
  kill(pid, SIGTERM);
  int status;
  if (!waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 5.0)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
}

// Whether a server accepts connections on the socket file of display `number` in this /tmp.
bool socketFileAnswers(const std::string &number) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = "/tmp/.X11-unix/X" + number;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const bool answers = connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
  close(fd);
  return answers;
}

// The pid an X server's lock file holds; -1 when there is none.
pid_t lockHolder(const std::string &path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[16] = {};
  const ssize_t size = read(fd, text, sizeof text - 1);
  close(fd);
  return size > 0 ? static_cast<pid_t>(std::atoi(text)) : -1;
}

// Starts an Xvfb on display `number`. Its pid once it accepts clients; -1 when it ended
// instead, as when another server took the number first (its lock file in /tmp says so).
pid_t startServer(const std::string &number, const std::string &screen) {
  const std::string display = ":" + number;
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive the test that started it
    redirectToDevNull(STDIN_FILENO);
    redirectToDevNull(STDOUT_FILENO);
    redirectToDevNull(STDERR_FILENO);
    // It listens on its socket file in this /tmp alone: no port, and no abstract socket, which
    // the whole network namespace shares, so that neither a root with a /tmp of its own beside
    // this one nor anything else reaches it. The number is given (with -displayfd the server
    // would take no lock file, which alone keeps two servers of one /tmp apart then).
    execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
           "-nolisten", "local", "-noreset", static_cast<char *>(nullptr));
    _exit(127);
  }
  if (pid < 0) throw std::runtime_error("xdriver: fork failed");
  // Ready once the number's lock file names it and its socket answers; a server that lost the
  // number to another ends by itself, while that other one's socket answers meanwhile.
  const std::string lock = "/tmp/.X" + number + "-lock";
  int status = 0;
  bool ended = false;
  const bool answered = waitUntil([&] {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    return ended || (lockHolder(lock) == pid && socketFileAnswers(number));
  });
  if (ended) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
      throw std::runtime_error("xdriver: Xvfb did not start (is it installed?)");
    return -1;
  }
  if (!answered) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    throw std::runtime_error("xdriver: Xvfb did not accept clients on " + display);
  }
  return pid;
}

}  // namespace

namespace {

// The abstract socket address of display `number`, and its length.
socklen_t abstractAddress(const std::string &number, sockaddr_un *address) {
  *address = sockaddr_un{};
  address->sun_family = AF_UNIX;
  const std::string name = "/tmp/.X11-unix/X" + number;
  std::memcpy(address->sun_path + 1, name.c_str(), name.size());  // a leading 0: abstract
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

}  // namespace

int holdAbstractSocket(const std::string &number) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address;
  const socklen_t size = abstractAddress(number, &address);
  if (bind(fd, reinterpret_cast<sockaddr *>(&address), size) == 0) return fd;
  close(fd);
  return -1;
}

bool abstractSocketAnswers(const std::string &number) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address;
  const socklen_t size = abstractAddress(number, &address);
  const bool answers = connect(fd, reinterpret_cast<sockaddr *>(&address), size) == 0;
  close(fd);
  return answers;
}

VirtualDisplay::VirtualDisplay(int width, int height) {
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // The first number that neither a lock file in this /tmp nor a server on its abstract socket
  // holds; the lock file Xvfb then takes decides between servers that start at once.
  std::string number;
  for (int n = 0; n < kDisplayNumbers && pid_ < 0; ++n) {
    number = std::to_string(n);
    if (access(("/tmp/.X" + number + "-lock").c_str(), F_OK) == 0 || abstractSocketAnswers(number))
      continue;
    abstractHold_ = holdAbstractSocket(number);
    pid_ = startServer(number, screen);
    if (pid_ < 0 && abstractHold_ >= 0) close(abstractHold_);
    if (pid_ < 0) abstractHold_ = -1;
  }
  if (pid_ < 0) throw std::runtime_error("xdriver: no free display number for Xvfb");
  name_ = ":" + number;
  XSetErrorHandler(ignoreXError);
  waitUntil([&] { return (display_ = XOpenDisplay(name_.c_str())) != nullptr; });
  if (!display_) throw std::runtime_error("xdriver: cannot open " + name_);
  surviveConnectionLoss(display_);
}

VirtualDisplay::~VirtualDisplay() {
  if (display_) closeConnection(display_);
  stopServer(pid_);
  if (abstractHold_ >= 0) close(abstractHold_);
}

// ---------------------------------------------------------------------------------------------
// Program

Program::Program(const VirtualDisplay &display, const std::vector<std::string> &argv) {
  start(display.name().c_str(), argv);
}

Program::Program(const std::string &displayName, const std::vector<std::string> &argv) {
  start(displayName.c_str(), argv);
}

Program::Program(const std::vector<std::string> &argv) { start(nullptr, argv); }

void Program::start(const char *displayName, const std::vector<std::string> &argv) {
  int err[2];
  if (pipe(err) != 0) throw std::runtime_error("xdriver: pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(err[0]);
    dup2(err[1], STDERR_FILENO);
    close(err[1]);
    redirectToDevNull(STDIN_FILENO);
    redirectToDevNull(STDOUT_FILENO);
    if (displayName)
      setenv("DISPLAY", displayName, 1);
    else
      unsetenv("DISPLAY");
    // execv wants mutable strings but does not change them.
    std::vector<char *> args(argv.size() + 1, nullptr);
    std::transform(argv.begin(), argv.end(), args.begin(),
                   [](const std::string &a) { return const_cast<char *>(a.c_str()); });
    execv(args[0], args.data());
    _exit(127);
  }
  close(err[1]);
  if (pid_ < 0) {
    close(err[0]);
    throw std::runtime_error("xdriver: fork failed");
  }
  stderrFd_ = err[0];
  if (displayName) watchProcess(displayName, pid_);
  fcntl(stderrFd_, F_SETFL, O_NONBLOCK);
  fcntl(stderrFd_, F_SETFD, FD_CLOEXEC);
}

Program::~Program() {
  forgetProcess(pid_);
  if (!exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (stderrFd_ >= 0) close(stderrFd_);
}

bool Program::running() {
  if (exited_) return false;
  int status;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  exited_ = true;
  forgetProcess(pid_);
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

bool Program::waitExit(int *status, double seconds) {
  // Reading its output as it comes keeps a program that writes much from blocking on the pipe.
  if (!waitUntil(
          [&] {
            errorOutput();
            return !running();
          },
          seconds))
    return false;
  errorOutput();
  if (status) *status = status_;
  return true;
}

std::string Program::errorOutput() {
  char buffer[4096];
  ssize_t n;
  while (stderrFd_ >= 0 && (n = read(stderrFd_, buffer, sizeof buffer)) > 0)
    stderr_.append(buffer, n);
  return stderr_;
}

double Program::cpuSeconds() const {
  FILE *file = std::fopen(("/proc/" + std::to_string(pid_) + "/stat").c_str(), "r");
  if (!file) return -1.0;
  char line[1024];
  const bool read = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  // The command name, in parentheses, may hold spaces: the fields are counted after it. utime
  // and stime are fields 14 and 15 of the line, the 12th and 13th after the name.
  const char *fields = read ? std::strrchr(line, ')') : nullptr;
  unsigned long long user = 0, system = 0;
  if (!fields || std::sscanf(fields + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu",
                             &user, &system) != 2)
    return -1.0;
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long Program::residentKiB() const {
  FILE *file = std::fopen(("/proc/" + std::to_string(pid_) + "/status").c_str(), "r");
  if (!file) return -1;
  char line[256];
  long kib = -1;
  while (kib < 0 && std::fgets(line, sizeof line, file))
    if (std::sscanf(line, "VmRSS: %ld kB", &kib) != 1) kib = -1;
  std::fclose(file);
  return kib;
}

// ---------------------------------------------------------------------------------------------
// Windows and pictures

namespace {

// The window's title: its _NET_WM_NAME, which some programs set alone, or else its WM_NAME.
std::string titleOf(Display *display, Window window) {
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  XTextProperty text{};
  std::string title;
  if ((XGetTextProperty(display, window, &text, netName) && text.value) ||
      (XGetWMName(display, window, &text) && text.value))
    title.assign(reinterpret_cast<const char *>(text.value), text.nitems);
  if (text.value) XFree(text.value);
  return title;
}

// The first viewable window titled `title` at or below `window`, depth first; 0 when none is.
Window findInTree(Display *display, Window window, const std::string &title) {
  if (titleOf(display, window) == title && isViewable(display, window)) return window;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) found = findInTree(display, children[i], title);
  if (children) XFree(children);
  return found;
}

}  // namespace

Window findWindow(Display *display, const std::string &title, double seconds) {
  Window found = 0;
  waitUntil(
      [&] {
        if (connectionLost(display)) return true;
        found = findInTree(display, DefaultRootWindow(display), title);
        return found != 0;
      },
      seconds);
  return found;
}

Window topLevel(Display *display, Window window) {
  const Window rootWindow = DefaultRootWindow(display);
  while (window && window != rootWindow) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    if (parent == rootWindow) return window;
    window = parent;
  }
  return 0;
}

bool isViewable(Display *display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

Geometry geometry(Display *display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return {};
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

Image capture(Display *display, Window window) {
  const Geometry g = geometry(display, window);
  Image image;
  if (g.width <= 0 || g.height <= 0) return image;
  XImage *x = XGetImage(display, window, 0, 0, g.width, g.height, AllPlanes, ZPixmap);
  if (!x) return image;
  image.width = g.width;
  image.height = g.height;
  image.pixels.resize(static_cast<size_t>(g.width) * g.height);
  for (int row = 0; row < g.height; ++row)
    for (int col = 0; col < g.width; ++col)
      image.pixels[static_cast<size_t>(row) * g.width + col] =
          static_cast<uint32_t>(XGetPixel(x, col, row)) & 0xffffffu;
  XDestroyImage(x);
  return image;
}

namespace {

bool anyLit(const Image &image) {
  return std::any_of(image.pixels.begin(), image.pixels.end(), [](uint32_t p) { return p != 0; });
}

}  // namespace

Image waitForSettled(Display *display, Window window,
                     const std::function<bool(const Image &)> &wanted, double seconds) {
  Image result, last;
  std::string why = "the program never settled";
  const bool shown = waitUntil(
      [&] {
        if (connectionLost(display)) {
          why = "the connection to the X server was lost";
          return true;
        }
        std::string busy;
        if (!processesSettled(display, &busy)) {
          why = "the program never settled: " + busy;
          return false;
        }
        unsettledDisplays().erase(DisplayString(display));
        last = capture(display, window);
        why = "the program settled, but its window never showed the picture the test waits for";
        if (!wanted(last)) return false;
        result = last;
        return true;
      },
      seconds);
  if (!shown || result.width == 0) {
    lastWaitFailure() = why;
    lastPicture() = last.width > 0 ? last : capture(display, window);
  }
  return result;
}

Image waitForPicture(Display *display, Window window, double seconds) {
  return waitForSettled(display, window, anyLit, seconds);
}

bool redrawnAfterResize(const Image &now, const Image &before, int width, int height) {
  if (now.width != width || now.height != height || !anyLit(now)) return false;
  const int w = std::min(now.width, before.width);
  const int h = std::min(now.height, before.height);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (now.at(x, y) != before.at(x, y)) return true;
  return false;
}

Image waitForChange(Display *display, Window window, const Image &before, double seconds) {
  Image after = waitForSettled(
      display, window, [&](const Image &now) { return now.width > 0 && now != before; }, seconds);
  return after.width > 0 ? after : before;
}

// ---------------------------------------------------------------------------------------------
// Input

InputBurst::InputBurst(Display *display) : display_(display) { ++bursts()[DisplayString(display)]; }

InputBurst::~InputBurst() { --bursts()[DisplayString(display_)]; }

void pressModifiers(Display *display, unsigned modifiers) {
  for (unsigned m : {Shift, Ctrl, Alt})
    if (modifiers & m) fakeKey(display, modifierKey(display, m), true);
}

void releaseModifiers(Display *display, unsigned modifiers) {
  for (unsigned m : {Alt, Ctrl, Shift})
    if (modifiers & m) fakeKey(display, modifierKey(display, m), false);
}

namespace {

KeySym keysymNamed(const std::string &keysym) {
  KeySym symbol = XStringToKeysym(keysym.c_str());
  // Printable ASCII characters are their own keysyms ('+' is XK_plus).
  if (symbol == NoSymbol && keysym.size() == 1 && keysym[0] > ' ' && keysym[0] <= '~')
    symbol = static_cast<KeySym>(static_cast<unsigned char>(keysym[0]));
  if (symbol == NoSymbol) throw std::runtime_error("xdriver: unknown keysym " + keysym);
  return symbol;
}

KeyCode keyFor(Display *display, const std::string &keysym) {
  const KeyCode code = XKeysymToKeycode(display, keysymNamed(keysym));
  if (code == 0) throw std::runtime_error("xdriver: no key for " + keysym);
  return code;
}

}  // namespace

void pressKey(Display *display, const std::string &keysym) {
  fakeKey(display, keyFor(display, keysym), true);
}

void releaseKey(Display *display, const std::string &keysym) {
  fakeKey(display, keyFor(display, keysym), false);
}

void typeKey(Display *display, const std::string &keysym, unsigned modifiers) {
  const KeySym symbol = keysymNamed(keysym);
  const KeyCode code = keyFor(display, keysym);
  // Symbols on a key's second level ("plus", capitals) need Shift.
  if (XkbKeycodeToKeysym(display, code, 0, 0) != symbol) modifiers |= Shift;
  pressModifiers(display, modifiers);
  // Released at once: a key held while the program draws (seconds under an emulator) would
  // start the server's auto-repeat. The modifiers, which do not repeat, are taken first.
  fakeKey(display, code, true, false);
  fakeKey(display, code, false);
  releaseModifiers(display, modifiers);
}

void movePointer(Display *display, Window window, int x, int y) {
  const Geometry g = geometry(display, window);
  const auto companion = pointerCompanions().find(display);
  if (companion != pointerCompanions().end()) companion->second(g.x + x, g.y + y);
  XTestFakeMotionEvent(display, DefaultScreen(display), g.x + x, g.y + y, CurrentTime);
  deliver(display);
}

void setPointerCompanion(Display *display, std::function<void(int x, int y)> follow) {
  if (follow)
    pointerCompanions()[display] = std::move(follow);
  else
    pointerCompanions().erase(display);
}

void pressButton(Display *display, int button) {
  XTestFakeButtonEvent(display, static_cast<unsigned>(button), True, CurrentTime);
  deliver(display);
}

void releaseButton(Display *display, int button) {
  XTestFakeButtonEvent(display, static_cast<unsigned>(button), False, CurrentTime);
  deliver(display);
}

void drag(Display *display, Window window, unsigned modifiers, int fromX, int fromY, int toX,
          int toY, int steps) {
  movePointer(display, window, fromX, fromY);
  pressModifiers(display, modifiers);
  pressButton(display, 1);
  for (int i = 1; i <= steps; ++i)
    movePointer(display, window, fromX + (toX - fromX) * i / steps,
                fromY + (toY - fromY) * i / steps);
  releaseButton(display, 1);
  releaseModifiers(display, modifiers);
}

void setKeyRepeat(Display *display, bool on) {
  if (on)
    XAutoRepeatOn(display);
  else
    XAutoRepeatOff(display);
  XSync(display, False);
}

void resize(Display *display, Window window, int width, int height) {
  XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(display, False);
}

void move(Display *display, Window window, int x, int y) {
  XMoveWindow(display, window, x, y);
  XSync(display, False);
}

}  // namespace xdriver
