#pragma once
// xdriver: drives GLUT programs on a private virtual X server, for end-to-end tests and
// snapshots. It starts Xvfb on a free display, launches programs there, finds their windows by
// title, sends real input through XTest and captures what the windows show. desktop.h adds the
// desktops people use around that server: a window manager, a Wayland session.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Xlib's types, declared as Xlib does, so that its macros (None, Bool, Status...) stay out of
// the files that use the driver.
typedef struct _XDisplay Display;
typedef unsigned long Window;

namespace xdriver {

// Seconds to wait for anything that should happen at once on an idle machine; generous, since
// CI machines are shared and the first GL context of a run is slow. Deadlines only catch hangs:
// no wait takes its answer from time passing.
constexpr double kPatience = 30.0;

// What every deadline of the driver is multiplied by: NCUBES_TEST_PATIENCE from the
// environment (a positive number; 1 when unset), so that a slow machine or emulator waits
// longer without a change to the code.
double patienceFactor();

// Calls `ready` until it returns true or `seconds` (times patienceFactor) have passed; returns
// its last answer.
bool waitUntil(const std::function<bool()> &ready, double seconds = kPatience);

// Why the last wait for the programs or for a picture gave up, in words, and what the window
// showed then (empty when no wait for a picture gave up).
std::string whyWaitFailed();

// Makes a lost connection to the server (it crashed or was stopped) a state the driver can
// report instead of the end of the test process, which is what Xlib makes of it by default.
// The display's calls then return empty results and the waits below give up at once.
void surviveConnectionLoss(Display *display);
// Whether the connection was lost.
bool connectionLost(const Display *display);
// Closes a connection the driver opened.
void closeConnection(Display *display);

// A picture: rows top to bottom, pixels 0xRRGGBB.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  uint32_t at(int x, int y) const { return pixels[(static_cast<size_t>(y) * width) + x]; }
  bool operator==(const Image &other) const {
    return width == other.width && height == other.height && pixels == other.pixels;
  }
  bool operator!=(const Image &other) const { return !(*this == other); }
};

// Channels of a pixel.
inline int red(uint32_t p) { return static_cast<int>((p >> 16) & 0xff); }
inline int green(uint32_t p) { return static_cast<int>((p >> 8) & 0xff); }
inline int blue(uint32_t p) { return static_cast<int>(p & 0xff); }

// Writes the picture as a compressed 8-bit RGB PNG; returns false when the file cannot be
// written.
bool savePng(const Image &image, const std::string &path);

// Reads a PNG of any colour type into a picture (alpha composed over black); returns false,
// and leaves `image` empty, when the file is missing or not a PNG. `error`, when given, then
// says why.
bool loadPng(const std::string &path, Image *image, std::string *error = nullptr);

// Whether a server answers on the abstract socket of display `number` ("N"): one socket for the
// whole network namespace, whatever each process's /tmp holds. Clients try it before the
// socket file in /tmp, so a number answered there is another server's for them.
bool abstractSocketAnswers(const std::string &number);

// Binds the abstract socket of display `number` without listening on it, so that a server
// started with -displayfd, which takes no lock file and looks at abstract sockets alone,
// passes the number by, while clients trying it are refused and go on to the socket file.
// The descriptor, or -1 when the name is bound already (another root holds the number so).
int holdAbstractSocket(const std::string &number);

// An Xvfb server on a display number it picks itself, reached only through its socket file in
// this /tmp; stopped when this object goes.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(int width = 640, int height = 480);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay &) = delete;
  VirtualDisplay &operator=(const VirtualDisplay &) = delete;

  const std::string &name() const { return name_; }  // ":N"
  Display *display() const { return display_; }      // the driver's own connection

 private:
  pid_t pid_ = -1;
  int abstractHold_ = -1;  // the number's abstract socket, bound but not listened on
  std::string name_;
  Display *display_ = nullptr;
};

// A program started on a virtual display; killed when this object goes if still running.
class Program {
 public:
  Program(const VirtualDisplay &display, const std::vector<std::string> &argv);
  // The same on the display of that name (":N").
  Program(const std::string &displayName, const std::vector<std::string> &argv);
  // The same with no display at all: DISPLAY is unset.
  explicit Program(const std::vector<std::string> &argv);
  ~Program();
  Program(const Program &) = delete;
  Program &operator=(const Program &) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // Waits for the program to end; true with its exit status (or 128 + signal) in `status`.
  bool waitExit(int *status, double seconds = kPatience);
  // Output the program wrote to its standard error so far.
  std::string errorOutput();
  // Processor time the program has used so far, user and system, in seconds (from /proc);
  // negative when it cannot be read.
  double cpuSeconds() const;
  // Its resident memory now (VmRSS from /proc), in KiB; negative when it cannot be read.
  long residentKiB() const;

 private:
  void start(const char *displayName, const std::vector<std::string> &argv);

  pid_t pid_ = -1;
  int stderrFd_ = -1;
  std::string stderr_;
  bool exited_ = false;
  int status_ = 0;
};

// Where a window sits on the screen and its size.
struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// The viewable window titled `title`, anywhere in the window tree (a window manager puts a
// program's window inside a frame of its own), or 0 when none shows within `seconds`.
Window findWindow(Display *display, const std::string &title, double seconds = kPatience);

// The child of the root that holds the window: the window manager's frame around it, or the
// window itself when it has none; 0 when the window is gone.
Window topLevel(Display *display, Window window);

// Whether the window is mapped and shows on the screen.
bool isViewable(Display *display, Window window);

// The window's position on the screen, as the server has it, and its size.
Geometry geometry(Display *display, Window window);

// What the window shows now.
Image capture(Display *display, Window window);

// The waits below take a picture only once the programs the driver started on the display are
// settled: every event sent to them taken, the frame after it drawn and handed to the X server,
// their threads asleep again (settle.cpp). A wait that gives up says why in whyWaitFailed and
// keeps the last picture for pictureOfFailedWait.

// Waits until the programs are settled and the window then shows a picture `wanted` accepts;
// returns that picture (empty when the deadline passes).
Image waitForSettled(Display *display, Window window,
                     const std::function<bool(const Image &)> &wanted, double seconds = kPatience);

// The same for a picture other than black.
Image waitForPicture(Display *display, Window window, double seconds = kPatience);

// The same for a picture different from `before`; returns it (equal to `before` when the
// deadline passes).
Image waitForChange(Display *display, Window window, const Image &before,
                    double seconds = kPatience);

// What the window showed when the last wait for a picture gave up.
Image pictureOfFailedWait();

// Whether `now` is what a program drew after its window was resized to width x height from
// the size of `before`: the new size, something lit, and a change where the two overlap. Until
// the program redraws, the server leaves the old pixels there.
bool redrawnAfterResize(const Image &now, const Image &before, int width, int height);

// Every input below returns once the programs on the display have taken it (settled, as for
// the waits above), or once a deadline passed; after one passed, inputs on that display stop
// waiting until a wait there succeeds again, and the test's next wait names the trouble.

// While one of these lives, inputs on its display do not wait for the programs to take each:
// for many events a program is meant to take together, as a person's fast typing. The next
// wait for a picture waits for them to take the lot.
class InputBurst {
 public:
  explicit InputBurst(Display *display);
  ~InputBurst();
  InputBurst(const InputBurst &) = delete;
  InputBurst &operator=(const InputBurst &) = delete;

 private:
  Display *display_;
};

// Modifier keys for input.
enum Modifier : unsigned { NoModifier = 0, Shift = 1, Ctrl = 2, Alt = 4 };

// Presses and releases modifier keys.
void pressModifiers(Display *display, unsigned modifiers);
void releaseModifiers(Display *display, unsigned modifiers);

// Types the key named by an X keysym name ("x", "plus", "Escape", "Up") or by one printable
// character ("+"), holding the given modifiers, adding Shift where the keyboard needs it for
// that symbol.
void typeKey(Display *display, const std::string &keysym, unsigned modifiers = NoModifier);

// Presses or releases one key, named as for typeKey, with no modifier added.
void pressKey(Display *display, const std::string &keysym);
void releaseKey(Display *display, const std::string &keysym);

// Moves the pointer to window coordinates of `window`.
void movePointer(Display *display, Window window, int x, int y);

// A pointer of the desktop's own that the server's pointer must agree with: a Wayland
// compositor's seat, which Xwayland follows whenever the compositor reports it. `follow` is
// called with the root coordinates of every pointer motion sent to `display`, before the motion
// itself; an empty function removes it.
void setPointerCompanion(Display *display, std::function<void(int x, int y)> follow);

// Presses or releases a mouse button (1 left, 2 middle, 3 right).
void pressButton(Display *display, int button);
void releaseButton(Display *display, int button);

// A left-button drag from one window point to another in `steps` motion events, holding the
// given modifiers throughout.
void drag(Display *display, Window window, unsigned modifiers, int fromX, int fromY, int toX,
          int toY, int steps = 1);

// Switches the server's key auto-repeat on or off: with it off, a key event held up on a busy
// machine cannot turn into several.
void setKeyRepeat(Display *display, bool on);

// Resizes the window.
void resize(Display *display, Window window, int width, int height);

// Moves the window to a screen position.
void move(Display *display, Window window, int x, int y);

}  // namespace xdriver
