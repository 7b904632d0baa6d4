// Another build of the program (NCUBES_E2E_PROGRAM, such as the Windows one under Wine) against
// this tree's own: one script played on both, step by step, shows the same pictures.
#include "picture_compare.h"
#include "viewer_session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

using xdriver::Image;

// Both builds render with Mesa, but on different depth buffers: freeglut on X11 takes the
// deepest the server offers (32 bits with llvmpipe), freeglut on Windows asks for 24 bits. Where
// lines lie on surfaces at the same depth the two break the ties differently, here and there a
// pixel, each by any number of levels: up to 11 under Wine (docs/windows.md gives each step). A
// step played wrong, or a change to the drawing, moves hundreds.
constexpr int kDepthTiePixels = 20;

// One step of the script, played on a session; returns the picture it leads to.
using Step = std::function<Image(const ViewerSession &, const Image &before)>;

Step key(const std::string &keysym, unsigned modifiers = xdriver::NoModifier) {
  return [=](const ViewerSession &viewer, const Image &before) {
    xdriver::typeKey(viewer.display(), keysym, modifiers);
    return viewer.changedFrom(before);
  };
}

Step drag(unsigned modifiers, int fromX, int fromY, int toX, int toY) {
  return [=](const ViewerSession &viewer, const Image &before) {
    xdriver::drag(viewer.display(), viewer.window, modifiers, fromX, fromY, toX, toY, 5);
    return viewer.changedFrom(before);
  };
}

Step resize(int width, int height) {
  return [=](const ViewerSession &viewer, const Image &before) {
    xdriver::resize(viewer.display(), viewer.window, width, height);
    return xdriver::waitForSettled(viewer.display(), viewer.window, [&](const Image &now) {
      return xdriver::redrawnAfterResize(now, before, width, height);
    });
  };
}

}  // namespace

TEST(SamePictures, EveryStepOfAScriptShowsWhatThisTreesProgramShows) {
  if (!testsAnotherBuild()) GTEST_SKIP() << "compares another build with this tree's program";
  const struct {
    const char *name;
    Step step;
  } script[] = {
      {"+", key("plus")},
      {"-", key("minus")},
      {"x", key("x")},
      {"Right", key("Right")},
      {"space", key("space")},
      {"Shift-drag", drag(xdriver::Shift, 150, 100, 120, 130)},
      {"Shift+Ctrl-drag", drag(xdriver::Shift | xdriver::Ctrl, 100, 100, 130, 100)},
      {"Ctrl-drag", drag(xdriver::Ctrl, 150, 100, 150, 125)},
      {"Alt-drag", drag(xdriver::Alt, 100, 100, 130, 120)},
      {"resize", resize(400, 250)},
  };

  ViewerSession native({}, Build::Native);
  ViewerSession underTest;
  ASSERT_GT(native.first.width, 0) << native.program.errorOutput();
  ASSERT_GT(underTest.first.width, 0) << underTest.program.errorOutput();
  // Says how far each step's pictures differ (ctest -V shows it), and saves both beside the
  // test when they differ by more than the allowance, for a look.
  auto expectSame = [](const Image &expected, const Image &shown, const std::string &when) {
    const xdriver::PictureDifference d = xdriver::comparePictures(shown, expected);
    std::printf("%s: %d differing pixel%s, by up to %d levels\n", when.c_str(), d.pixels,
                d.pixels == 1 ? "" : "s", d.largest);
    EXPECT_LE(d.pixels, kDepthTiePixels) << when << ": " << xdriver::describe(d, shown, expected);
    if (d.pixels <= kDepthTiePixels) return;
    xdriver::savePng(expected, "same-pictures-" + when + "-native.png");
    xdriver::savePng(shown, "same-pictures-" + when + "-under-test.png");
  };
  Image expected = native.first, shown = underTest.first;
  expectSame(expected, shown, "first frame");
  for (const auto &step : script) {
    expected = step.step(native, expected);
    shown = step.step(underTest, shown);
    expectSame(expected, shown, step.name);
  }
  EXPECT_TRUE(native.program.running());
  EXPECT_TRUE(underTest.program.running());
}
