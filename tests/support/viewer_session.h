#pragma once
// The built program running on a private desktop of its own (a bare virtual X server, one with a
// window manager, or a Wayland session: e2e_environment.h), found by its title, with its first
// frame captured: the starting point of every end-to-end test.
#include "desktop.h"
#include "xdriver.h"

#include <functional>
#include <string>
#include <vector>

// The command that starts the program under test with `arguments`: this tree's program, or the
// one the environment names, through its launcher (e2e_environment.h). The native build is this
// tree's own program whatever the environment says, for pictures to compare with.
enum class Build { UnderTest, Native };
std::vector<std::string> programCommand(const std::vector<std::string> &arguments,
                                        Build build = Build::UnderTest);

// Whether the tests run another build than this tree's own program.
bool testsAnotherBuild();

// Under Wine, a Wine session for one ViewerSession: its server kept from before the program
// starts until after it ends, and Wine's own services started by a console command whose output
// goes to wine-sessions.log in the working directory. Otherwise the program would be the first
// of a session: the services would share its standard error (a service's crash report on a busy
// machine read as the program's), and a program started as the server of the last session was
// ending would lose its connection ("recvmsg: Connection reset by peer"). Nothing otherwise.
class LauncherSession {
 public:
  LauncherSession(const std::string &displayName, Build build);
  ~LauncherSession();
  LauncherSession(const LauncherSession &) = delete;
  LauncherSession &operator=(const LauncherSession &) = delete;

 private:
  std::string wineserver_;  // empty: not under Wine
};

struct ViewerSession {
  explicit ViewerSession(const std::vector<std::string> &arguments = {},
                         Build build = Build::UnderTest);
  // Fails the test when the program wrote anything to its standard error or the desktop's
  // servers failed, with what they wrote.
  ~ViewerSession();
  ViewerSession(const ViewerSession &) = delete;
  ViewerSession &operator=(const ViewerSession &) = delete;

  Display *display() const { return screen.display(); }
  xdriver::Image capture() const { return xdriver::capture(display(), window); }

  // The helpers below return pictures the test accepts; each is a checkpoint (see checkpoint).
  // The next settled picture different from `before`.
  xdriver::Image changedFrom(const xdriver::Image &before) const;
  // Waits for a settled picture equal to `expected`; true when it came.
  bool shows(const xdriver::Image &expected) const;
  // Waits for a settled picture `wanted` accepts, `what` (for the failure's message); returns
  // it (empty when none came).
  xdriver::Image steady(const std::function<bool(const xdriver::Image &)> &wanted,
                        const std::string &what = "the picture the test waits for") const;
  // Fails the test for a wait that gave up: names `what` it waited for and why it gave up, and
  // keeps the window's last picture beside the test as unmet-TEST-N.png.
  void reportFailedWait(const std::string &what) const;

  // A picture of `shown` (the program's window when 0) that the test accepts: recorded, when
  // this run records, or compared with the picture the same test accepted at the same point in
  // the recorded run. Returns what the window shows, which then equals the recorded picture.
  xdriver::Image checkpoint(const xdriver::Image &picture, Window shown = 0) const;

  xdriver::Desktop screen;
  LauncherSession launcherSession;  // before the program and after it
  xdriver::Program program;
  Window window = 0;
  xdriver::Image first;  // the first frame

 private:
  std::string name_;          // the test and this session's place among its sessions
  mutable int pictures_ = 0;  // checkpoints so far
  mutable int unmet_ = 0;     // waits that gave up so far
};

// Checks that the window opened 300 x 200 where the program asks, (50, 50), as far as the
// desktop lets programs place their windows (or its drawing area where the environment says the
// build under test puts it), and that its first frame shows the seven cubes of the first view.
void expectFirstWindow(ViewerSession &viewer);

// Channels of a captured pixel, at window coordinates with y counted from the bottom.
int redAt(const xdriver::Image &image, int x, int yFromBottom);
bool isBlackAt(const xdriver::Image &image, int x, int yFromBottom);
