#include "viewer_session.h"

#include "e2e_environment.h"
#include "initial_view.h"
#include "picture_compare.h"

#include <sys/stat.h>

#include <memory>

#include <gtest/gtest.h>

// After the test framework, whose names Xlib's macros (None, Bool) would otherwise replace.
#include <X11/Xlib.h>

namespace {

// Windows programs under Wine get keys only once their window is the active one, which it
// becomes when clicked. A left click without a modifier leaves the view as it is; "x" then "X"
// show that keys arrive, and leave the first picture again.
bool activateByClick(const ViewerSession &viewer) {
  constexpr double kKeySeconds = 5.0;  // a key that arrives shows well within this
  constexpr int kClicks = 3;
  const int x = viewer.first.width / 2, y = viewer.first.height / 2;
  for (int i = 0; i < kClicks; ++i) {
    xdriver::movePointer(viewer.display(), viewer.window, x, y);
    xdriver::pressButton(viewer.display(), 1);
    xdriver::releaseButton(viewer.display(), 1);
    xdriver::typeKey(viewer.display(), "x");
    if (xdriver::waitForChange(viewer.display(), viewer.window, viewer.first, kKeySeconds) !=
        viewer.first) {
      xdriver::typeKey(viewer.display(), "X");
      return xdriver::waitForSettled(viewer.display(), viewer.window,
                                     [&](const xdriver::Image &now) { return now == viewer.first; })
                 .width > 0;
    }
  }
  return false;
}

// "Suite.Test-N" for the Nth session of the running test.
std::string sessionName() {
  static std::string test;
  static int sessions = 0;
  const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string now = info ? std::string(info->test_suite_name()) + "." + info->name() : "";
  sessions = now == test ? sessions + 1 : 1;
  test = now;
  return now + "-" + std::to_string(sessions);
}

// What the desktop wrote, for a failure's message; nothing for the bare one.
std::string desktopLog(const xdriver::Desktop &desktop) {
  const std::string log = desktop.log();
  return log.empty() ? "" : "\nThe desktop's log:\n" + log;
}

}  // namespace

std::vector<std::string> programCommand(const std::vector<std::string> &arguments, Build build) {
  const E2eEnvironment &environment = e2eEnvironment();
  std::vector<std::string> argv;
  std::string program = NCUBES_PROGRAM;
  if (build == Build::UnderTest) {
    argv = environment.launcher;
    if (!environment.program.empty()) program = environment.program;
  }
  argv.push_back(program);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

bool testsAnotherBuild() { return programCommand({}) != programCommand({}, Build::Native); }

namespace {

// Runs a command to its end on the display (none when empty); its exit status, or -1 when it
// did not end in time.
int runToEnd(const std::string &displayName, const std::vector<std::string> &argv) {
  auto command = displayName.empty() ? std::make_unique<xdriver::Program>(argv)
                                     : std::make_unique<xdriver::Program>(displayName, argv);
  int status = -1;
  return command->waitExit(&status) ? status : -1;
}

}  // namespace

LauncherSession::LauncherSession(const std::string &displayName, Build build) {
  const std::vector<std::string> &launcher = e2eEnvironment().launcher;
  if (build != Build::UnderTest || launcher.empty()) return;
  const std::string &wine = launcher[0];
  const size_t slash = wine.rfind('/');
  if (wine.compare(slash == std::string::npos ? 0 : slash + 1, 4, "wine") != 0) return;
  wineserver_ = (slash == std::string::npos ? "" : wine.substr(0, slash + 1)) + "wineserver";
  // A server left by a session before this one ends first (-k fails when there is none). The
  // console command's status is its own: Wine's services start whatever it returns.
  runToEnd("", {wineserver_, "-k"});
  if (runToEnd("", {wineserver_, "--wait"}) < 0)
    ADD_FAILURE() << "Wine's server of the last session never ended";
  else if (runToEnd("", {wineserver_, "-p"}) != 0)
    ADD_FAILURE() << "Wine's server did not start (wineserver -p)";
  else if (runToEnd(displayName,
                    {"/bin/sh", "-c", "exec \"$@\" >>wine-sessions.log 2>&1 </dev/null", "sh", wine,
                     "cmd", "/c", "exit"}) < 0)
    ADD_FAILURE() << "Wine's services never started (cmd /c exit did not end)";
}

LauncherSession::~LauncherSession() {
  if (wineserver_.empty()) return;
  runToEnd("", {wineserver_, "-k"});
  if (runToEnd("", {wineserver_, "--wait"}) < 0) ADD_FAILURE() << "Wine's server never ended";
}

ViewerSession::ViewerSession(const std::vector<std::string> &arguments, Build build)
    : screen(e2eEnvironment().desktop),
      launcherSession(screen.name(), build),
      program(screen.name(), programCommand(arguments, build)),
      name_(sessionName()) {
  // A key held up on a busy machine must not turn into several.
  xdriver::setKeyRepeat(display(), false);
  window = xdriver::findWindow(display(), "n cubes");
  if (!window) return;
  if (!screen.waitUntilManaged(window))
    ADD_FAILURE() << "the desktop never took the window on" << desktopLog(screen);
  first = xdriver::waitForPicture(display(), window);
  if (first.width == 0) reportFailedWait("the first frame");
  first = checkpoint(first);
  if (first.width > 0 && build == Build::UnderTest && e2eEnvironment().focusByClick &&
      !activateByClick(*this))
    ADD_FAILURE() << "keys never reached the window after a click in it";
}

ViewerSession::~ViewerSession() {
  const std::string errors = program.errorOutput();
  const std::string trouble = screen.trouble();
  if (!trouble.empty()) ADD_FAILURE() << "The desktop failed: " << trouble;
  if (!errors.empty())
    ADD_FAILURE() << "The program wrote to its standard error:\n"
                  << errors << (trouble.empty() ? desktopLog(screen) : "");
}

xdriver::Image ViewerSession::changedFrom(const xdriver::Image &before) const {
  const xdriver::Image after = xdriver::waitForChange(display(), window, before);
  if (after == before) reportFailedWait("a picture other than the one before");
  return checkpoint(after);
}

bool ViewerSession::shows(const xdriver::Image &expected) const {
  return steady([&](const xdriver::Image &now) { return now == expected; }, "the picture expected")
             .width > 0;
}

xdriver::Image ViewerSession::steady(const std::function<bool(const xdriver::Image &)> &wanted,
                                     const std::string &what) const {
  const xdriver::Image picture = xdriver::waitForSettled(display(), window, wanted);
  if (picture.width == 0) reportFailedWait(what);
  return checkpoint(picture);
}

void ViewerSession::reportFailedWait(const std::string &what) const {
  const std::string file = "unmet-" + name_ + "-" + std::to_string(++unmet_) + ".png";
  const xdriver::Image last = xdriver::pictureOfFailedWait();
  const bool saved = last.width > 0 && xdriver::savePng(last, file);
  ADD_FAILURE() << "waited " << xdriver::kPatience * xdriver::patienceFactor() << " s for " << what
                << ": " << xdriver::whyWaitFailed() << "; the window's last picture "
                << (saved ? "is " + file : std::string("could not be kept"));
}

xdriver::Image ViewerSession::checkpoint(const xdriver::Image &picture, Window shown) const {
  const E2eEnvironment &environment = e2eEnvironment();
  // A picture the wait never got is the test's own failure.
  if (picture.width == 0) return picture;
  const std::string file = name_ + "-" + std::to_string(++pictures_);
  if (!environment.recordPictures.empty()) {
    mkdir(environment.recordPictures.c_str(), 0755);
    EXPECT_TRUE(xdriver::savePng(picture, environment.recordPictures + "/" + file + ".png"))
        << "cannot write into " << environment.recordPictures;
  }
  if (environment.comparePictures.empty()) return picture;
  const std::string path = environment.comparePictures + "/" + file + ".png";
  xdriver::Image recorded;
  std::string error;
  if (!xdriver::loadPng(path, &recorded, &error)) {
    ADD_FAILURE() << "no recorded picture " << path << ": " << error;
    return picture;
  }
  if (picture == recorded) return picture;
  // The window may not be done yet (a drag has more motion to draw): wait for the picture.
  const Window of = shown ? shown : window;
  xdriver::Image now = xdriver::waitForSettled(
      display(), of, [&](const xdriver::Image &image) { return image == recorded; });
  if (now.width > 0) return now;
  xdriver::Image last = xdriver::capture(display(), of);
  // What showed and where it differs, beside the test; the message names the recorded picture.
  ADD_FAILURE() << "picture " << file << " differs from the recorded one: "
                << xdriver::checkAgainstReference(last, path, "differs-" + file + ".png",
                                                  "difference-" + file + ".png");
  return last;
}

int redAt(const xdriver::Image &image, int x, int yFromBottom) {
  return xdriver::red(image.at(x, image.height - 1 - yFromBottom));
}

bool isBlackAt(const xdriver::Image &image, int x, int yFromBottom) {
  return image.at(x, image.height - 1 - yFromBottom) == 0;
}

void expectFirstWindow(ViewerSession &viewer) {
  ASSERT_NE(viewer.window, 0u) << viewer.program.errorOutput();
  Display *display = viewer.display();
  const xdriver::Geometry g = xdriver::geometry(display, viewer.window);
  EXPECT_EQ(g.width, 300);
  EXPECT_EQ(g.height, 200);
  const E2eEnvironment &environment = e2eEnvironment();
  if (environment.drawingAreaGiven) {
    EXPECT_EQ(g.x, environment.windowX);
    EXPECT_EQ(g.y, environment.windowY);
  } else if (viewer.screen.placesWindowsAsAsked()) {
    // Without a window manager the window itself sits there, with one its frame does.
    const xdriver::Geometry placed =
        xdriver::geometry(display, xdriver::topLevel(display, viewer.window));
    EXPECT_EQ(placed.x, 50);
    EXPECT_EQ(placed.y, 50);
  } else {
    // A Wayland compositor places windows itself: the window need only be on the screen.
    EXPECT_GE(g.x, 0);
    EXPECT_GE(g.y, 0);
    EXPECT_LE(g.x + g.width, DisplayWidth(display, DefaultScreen(display)));
    EXPECT_LE(g.y + g.height, DisplayHeight(display, DefaultScreen(display)));
  }
  ASSERT_EQ(viewer.first.width, 300);
  for (int i = 0; i < 7; ++i) {
    const WindowPoint c = initialCubeCentre(i, 7);
    EXPECT_GT(redAt(viewer.first, c.x, c.y), 60) << "cube " << i;
  }
}
