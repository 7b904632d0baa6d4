// Left-button drags in a real GL window: what press, motion and release do in each modifier
// mode, the quirks of the drag bookkeeping, and the limits on zoom and pan.
#include "fake_glut_input.h"
#include "gl_window.h"
#include "view_internal.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

const ViewState &view() { return viewer_detail::view; }

// What one motion event changed: turns, zoom factor and pan.
struct Change {
  float turnX = 0, turnY = 0, turnZ = 0;
  float zoomFactor = 1;
  float panX = 0, panY = 0;
};

void expectChange(const ViewState &before, const ViewState &after, const Change &c,
                  const std::string &what) {
  EXPECT_FLOAT_EQ(after.turnX - before.turnX, c.turnX) << what;
  EXPECT_FLOAT_EQ(after.turnY - before.turnY, c.turnY) << what;
  EXPECT_FLOAT_EQ(after.turnZ - before.turnZ, c.turnZ) << what;
  EXPECT_FLOAT_EQ(after.zoom / before.zoom, c.zoomFactor) << what;
  EXPECT_NEAR(after.panX - before.panX, c.panX, 1e-6) << what;
  EXPECT_NEAR(after.panY - before.panY, c.panY, 1e-6) << what;
}

class Mouse : public testing::Test {
 protected:
  void SetUp() override { resetToFirstFrame(); }
  void TearDown() override { resetToFirstFrame(); }
};

}  // namespace

TEST_F(Mouse, PressMoveReleaseInEveryMode) {
  // Press at (100, 100), move to (110, 95), release there. In the first window a pixel is
  // 12 / 300 = 0.04 world units wide and high.
  struct Case {
    int modifiers;
    int consumed;  // by press, motion and release alike
    Change change;
    int lastX, lastY;  // stored after the motion
  } const cases[] = {
      {0, 0, {}, 0, 0},
      {GLUT_ACTIVE_SHIFT, 1, {-5, 10, 0, 1, 0, 0}, 110, 95},
      {GLUT_ACTIVE_SHIFT | GLUT_ACTIVE_ALT, 1, {-5, 10, 0, 1, 0, 0}, 110, 95},
      {GLUT_ACTIVE_SHIFT | GLUT_ACTIVE_CTRL, 1, {-5, 0, 10, 1, 0, 0}, 110, 95},
      {GLUT_ACTIVE_CTRL, 1, {0, 0, 0, 1 / 1.02f, 0, 0}, 100, 95},  // up 5 pixels: 2 % smaller
      {GLUT_ACTIVE_ALT, 1, {0, 0, 0, 1, 0.4f, 0.2f}, 110, 95},
      {GLUT_ACTIVE_CTRL | GLUT_ACTIVE_ALT, 1, {}, 110, 95},
      {GLUT_ACTIVE_SHIFT | GLUT_ACTIVE_CTRL | GLUT_ACTIVE_ALT, 1, {}, 110, 95},
  };
  for (const Case &c : cases)
    for (int numLock : {0, 8}) {
      const int modifiers = c.modifiers | numLock;
      const std::string what = "modifiers " + std::to_string(modifiers);
      resetToFirstFrame();
      fakeSetModifiers(modifiers);
      const ViewState before = view();

      EXPECT_EQ(viewMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100), c.consumed) << what;
      EXPECT_EQ(view().mode, viewModeFromModifiers(modifiers)) << what;
      EXPECT_EQ(view().dragging, c.consumed) << what;
      EXPECT_EQ(view().windowWidth, kTestWindowWidth) << what;
      EXPECT_FLOAT_EQ(view().projection[0], 1.0f / 6) << what;

      EXPECT_EQ(viewMouseMotion(110, 95), c.consumed) << what;
      expectChange(before, view(), c.change, what);
      EXPECT_EQ(view().lastX, c.lastX) << what;
      EXPECT_EQ(view().lastY, c.lastY) << what;

      EXPECT_EQ(viewMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 110, 95), c.consumed) << what;
      EXPECT_EQ(view().dragging, 0) << what;
      // After the release, motion is no longer a drag.
      EXPECT_EQ(viewMouseMotion(150, 150), 0) << what;
    }
}

TEST_F(Mouse, CallbacksRedrawExactlyWhenTheHandlerConsumed) {
  viewOnMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);  // plain press: not the toolkit's
  viewOnMotion(110, 95);
  EXPECT_EQ(fakeRedisplayCount(), 0);

  fakeSetModifiers(GLUT_ACTIVE_SHIFT);
  viewOnMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
  viewOnMotion(110, 95);
  EXPECT_EQ(fakeRedisplayCount(), 2);  // one for the press, one for the move
  EXPECT_FLOAT_EQ(view().turnY, 10);
  EXPECT_FLOAT_EQ(view().turnX, -5);
}

TEST_F(Mouse, OtherButtonsStopTheDragUntilTheNextLeftButtonEvent) {
  fakeSetModifiers(GLUT_ACTIVE_SHIFT);
  viewMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
  for (int button : {GLUT_MIDDLE_BUTTON, 3, 4}) {  // 3 and 4: the wheel
    EXPECT_EQ(viewMouseButton(button, GLUT_DOWN, 120, 120), 0) << button;
    EXPECT_EQ(view().lastButton, button);
    EXPECT_EQ(viewMouseMotion(130, 130), 0) << button;
    EXPECT_EQ(view().turnY, 0) << button;
  }
  // The drag flag survived; a left event brings motion back.
  viewMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
  EXPECT_EQ(viewMouseMotion(101, 100), 1);
  EXPECT_FLOAT_EQ(view().turnY, 1);
}

TEST_F(Mouse, ReleaseWithoutTheModifierLeavesTheDragFlagSet) {
  fakeSetModifiers(GLUT_ACTIVE_SHIFT);
  viewMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
  fakeSetModifiers(0);
  EXPECT_EQ(viewMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 140, 140), 0);
  EXPECT_EQ(view().dragging, 1);
  EXPECT_EQ(view().mode, ModeNone);
  // Later motion is consumed (and redrawn) with no change and no new stored position.
  EXPECT_EQ(viewMouseMotion(150, 150), 1);
  EXPECT_EQ(view().lastX, 100);
  EXPECT_EQ(view().turnX, 0);
  EXPECT_EQ(view().turnY, 0);
}

TEST_F(Mouse, AKeyDuringTheDragChangesWhatTheRestOfItDoes) {
  fakeSetModifiers(GLUT_ACTIVE_SHIFT);
  viewMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
  viewMouseMotion(110, 100);
  ASSERT_FLOAT_EQ(view().turnY, 10);
  // Shift let go, Ctrl+Up: the preset resets the turns, and the drag goes on as a zoom.
  fakeSetModifiers(GLUT_ACTIVE_CTRL);
  EXPECT_EQ(viewSpecialKey(GLUT_KEY_UP, 0, 0), 1);
  EXPECT_EQ(view().turnY, 0);
  EXPECT_EQ(viewMouseMotion(110, 110), 1);
  EXPECT_FLOAT_EQ(view().zoom, static_cast<float>(std::pow(double{1.02f}, 2.0)));
  EXPECT_EQ(view().turnX, 0);
}

TEST_F(Mouse, CtrlDragDownTenPixelsZoomsByTwoStepsAndBackUpRestores) {
  fakeSetModifiers(GLUT_ACTIVE_CTRL);
  viewMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
  viewMouseMotion(100, 110);
  EXPECT_FLOAT_EQ(view().zoom, 1.02f * 1.02f);
  viewMouseMotion(100, 100);
  EXPECT_FLOAT_EQ(view().zoom, 1.0f);
  // Horizontal movement is ignored and not stored, so it never turns into zoom.
  viewMouseMotion(300, 100);
  EXPECT_EQ(view().lastX, 100);
  EXPECT_FLOAT_EQ(view().zoom, 1.0f);
}

TEST_F(Mouse, AltDragOfThirtyPixelsPansByOnePointTwoInTheFirstWindow) {
  fakeSetModifiers(GLUT_ACTIVE_ALT);
  viewMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
  viewMouseMotion(130, 100);
  EXPECT_FLOAT_EQ(view().panX, 1.2f);
  EXPECT_EQ(view().panY, 0);
}

TEST_F(Mouse, PanKeepsTheWidthAndProjectionOfThePressUntilTheNextButtonEvent) {
  fakeSetModifiers(GLUT_ACTIVE_ALT);
  viewMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
  viewOnReshape(600, 200);  // x now spans -12..12: a pixel of the same window is worth twice
  viewMouseMotion(130, 100);
  EXPECT_FLOAT_EQ(view().panX, 1.2f);
  viewMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 130, 100);
  viewMouseMotion(160, 100);
  EXPECT_FLOAT_EQ(view().panX, 1.2f + 2.4f);
}

TEST_F(Mouse, PanFactorScalesThePan) {
  viewSetPanFactor(0.5f);
  fakeSetModifiers(GLUT_ACTIVE_ALT);
  viewMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
  viewMouseMotion(130, 70);
  EXPECT_FLOAT_EQ(view().panX, 0.6f);
  EXPECT_FLOAT_EQ(view().panY, 0.6f);  // up on the screen is up in the world
}

TEST_F(Mouse, ZoomStaysFinitePositiveAndComesBackFromItsLimits) {
  struct Case {
    const char *name;
    int step;   // pixels per motion event, down positive
    int steps;  // motion events
  } const cases[] = {
      {"long drag down", 400, 2000},
      {"long drag up", -400, 2000},
      {"one jump down across the int range", std::numeric_limits<int>::max(), 1},
      {"one jump up across the int range", std::numeric_limits<int>::min() + 1, 1},
  };
  for (const Case &c : cases) {
    resetToFirstFrame();
    fakeSetModifiers(GLUT_ACTIVE_CTRL);
    const int start =
        c.step > 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    viewMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 0, c.steps == 1 ? start : 0);
    int y = c.steps == 1 ? start : 0;
    for (int i = 0; i < c.steps; ++i) viewMouseMotion(0, y += c.step);
    const float limit = view().zoom;
    EXPECT_TRUE(std::isfinite(limit)) << c.name;
    EXPECT_GT(limit, 0.0f) << c.name;
    // Far from anything a picture needs, both ways.
    EXPECT_TRUE(limit >= 1e5f || limit <= 1e-5f) << c.name << ": " << limit;
    // Ten pixels back the other way: two steps of 2 % from the limit, not stuck there.
    viewMouseMotion(0, y - (c.step > 0 ? 10 : -10));
    EXPECT_FLOAT_EQ(view().zoom, c.step > 0 ? limit / (1.02f * 1.02f) : limit * 1.02f * 1.02f)
        << c.name;
  }
}

TEST_F(Mouse, PanLeavesTheViewAloneWhenThePixelSizeIsUnknown) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char *name;
    float scale;   // first element of the projection at the press
    int width;     // window width at the press
    float factor;  // pan factor
  } const cases[] = {
      {"width 0", 1.0f / 6, 0, 1},
      {"negative width", 1.0f / 6, -300, 1},
      {"projection scale 0", 0, 300, 1},
      {"projection scale NaN", nan, 300, 1},
      {"projection scale infinite", inf, 300, 1},
      {"result overflows", 1e-30f, 300, std::numeric_limits<float>::max()},
  };
  for (const Case &c : cases) {
    resetToFirstFrame();
    viewSetPanFactor(c.factor);
    glMatrixMode(GL_PROJECTION);
    const float projection[16] = {c.scale, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glLoadMatrixf(projection);
    glMatrixMode(GL_MODELVIEW);
    fakeSetModifiers(GLUT_ACTIVE_ALT);
    viewMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
    ASSERT_EQ(std::isnan(view().projection[0]), std::isnan(c.scale)) << c.name;
    // The real window cannot be made 0 pixels wide; stand in for the width GLUT reported.
    viewer_detail::view.windowWidth = c.width;

    EXPECT_EQ(viewMouseMotion(130, 80), 1) << c.name;
    EXPECT_EQ(view().panX, 0) << c.name;
    EXPECT_EQ(view().panY, 0) << c.name;
    EXPECT_EQ(view().lastX, 130) << c.name;  // the pointer is still followed
    EXPECT_EQ(view().lastY, 80) << c.name;
  }
}
