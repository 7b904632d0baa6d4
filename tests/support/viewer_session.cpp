#include "viewer_session.h"

#include "e2e_environment.h"
#include "initial_view.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

// After the test framework, whose names Xlib's macros (None, Bool) would otherwise replace.
#include <X11/Xlib.h>

namespace {

std::vector<std::string> commandLine(const std::vector<std::string> &arguments) {
  std::vector<std::string> argv = {NCUBES_PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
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

ViewerSession::ViewerSession(const std::vector<std::string> &arguments)
    : screen(e2eEnvironment().desktop),
      program(screen.name(), commandLine(arguments)),
      name_(sessionName()) {
  window = xdriver::findWindow(display(), "n cubes");
  if (!window) return;
  if (!screen.waitUntilManaged(window))
    ADD_FAILURE() << "the desktop never took the window on" << desktopLog(screen);
  first = checkpoint(xdriver::waitForPicture(display(), window));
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
  return checkpoint(xdriver::waitForChange(display(), window, before));
}

bool ViewerSession::shows(const xdriver::Image &expected) const {
  return steady([&](const xdriver::Image &now) { return now == expected; }).width > 0;
}

xdriver::Image ViewerSession::steady(
    const std::function<bool(const xdriver::Image &)> &wanted) const {
  return checkpoint(xdriver::waitForSteady(display(), window, wanted));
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
  xdriver::Image now = xdriver::waitForSteady(
      display(), of, [&](const xdriver::Image &image) { return image == recorded; });
  if (now.width > 0) return now;
  xdriver::Image last = xdriver::capture(display(), of);
  xdriver::savePng(last, "differs-" + file + ".png");  // beside the test, with the recorded one
  xdriver::savePng(recorded, "recorded-" + file + ".png");
  size_t differing = 0;
  if (last.width == recorded.width && last.height == recorded.height)
    for (size_t i = 0; i < last.pixels.size(); ++i)
      differing += last.pixels[i] != recorded.pixels[i];
  ADD_FAILURE() << "picture " << file << " differs from the recorded one: " << last.width << " x "
                << last.height << " against " << recorded.width << " x " << recorded.height << ", "
                << differing << " pixels differ; see differs-" << file << ".png and recorded-"
                << file << ".png";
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
  if (viewer.screen.placesWindowsAsAsked()) {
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
