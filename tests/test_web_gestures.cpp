// The web layer's touch gestures and trackpad pinch against the drags they stand for: each
// gesture, fed to the toolkit's own handlers in a real GL window, must leave the view exactly as
// the matching drag leaves it.
#include "fake_glut_input.h"
#include "gestures.h"
#include "gl_window.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>
#include <viewer/viewer.h>

#include <string>
#include <vector>

namespace {

int menuOpenedAtX = -1, menuOpenedAtY = -1;

void button(int state, int x, int y, int modifiers) {
  fakeSetModifiers(modifiers);
  viewMouseButton(GLUT_LEFT_BUTTON, state, x, y);
}

void motion(int x, int y, int modifiers) {
  fakeSetModifiers(modifiers);
  viewMouseMotion(x, y);
}

void openMenu(int x, int y) {
  menuOpenedAtX = x;
  menuOpenedAtY = y;
}

struct Point {
  int x, y;
};

// A left drag through `points` with the modifiers held, as the desktop program gets it.
ViewState dragged(int modifiers, const std::vector<Point> &points) {
  resetToFirstFrame();
  fakeSetModifiers(modifiers);
  viewMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, points.front().x, points.front().y);
  for (size_t i = 1; i < points.size(); ++i) viewMouseMotion(points[i].x, points[i].y);
  viewMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, points.back().x, points.back().y);
  return viewState();
}

void expectSameView(const ViewState &gesture, const ViewState &drag, const std::string &what) {
  EXPECT_FLOAT_EQ(gesture.turnX, drag.turnX) << what;
  EXPECT_FLOAT_EQ(gesture.turnY, drag.turnY) << what;
  EXPECT_FLOAT_EQ(gesture.turnZ, drag.turnZ) << what;
  EXPECT_FLOAT_EQ(gesture.zoom, drag.zoom) << what;
  EXPECT_FLOAT_EQ(gesture.panX, drag.panX) << what;
  EXPECT_FLOAT_EQ(gesture.panY, drag.panY) << what;
  EXPECT_EQ(gesture.dragging, 0) << what;
}

class WebGestures : public testing::Test {
 protected:
  void SetUp() override {
    resetToFirstFrame();
    GestureDrags drags;
    drags.button = button;
    drags.motion = motion;
    drags.openMenu = openMenu;
    gesturesSetDrags(drags);
    menuOpenedAtX = menuOpenedAtY = -1;
  }
  void TearDown() override {
    fakeSetModifiers(0);
    resetToFirstFrame();
  }
};

TEST_F(WebGestures, OneFingerTurnsAsAShiftDrag) {
  gesturesTouchStart(7, 150, 100);
  gesturesTouchMove(7, 160, 110.4f);
  gesturesTouchMove(7, 180, 140);
  gesturesTouchEnd(7, 180, 140);
  const ViewState touch = viewState();
  expectSameView(touch, dragged(GLUT_ACTIVE_SHIFT, {{150, 100}, {160, 110}, {180, 140}}), "turn");
  EXPECT_FLOAT_EQ(touch.turnX, 40);  // one degree per pixel
  EXPECT_FLOAT_EQ(touch.turnY, 30);
}

TEST_F(WebGestures, PinchZoomsAsACtrlDragOfTheSpread) {
  // Spread from 100 to 140 pixels and back to 70: 40 pixels dragged down, then 70 up.
  struct Case {
    float spreadTo;
    int dragTo;
  } const cases[] = {{140, 140}, {70, 70}, {100.4f, 100}};
  for (const Case &c : cases) {
    SetUp();
    gesturesTouchStart(1, 100, 100);
    gesturesTouchStart(2, 200, 100);
    const float half = c.spreadTo / 2;
    gesturesTouchMove(1, 150 - half, 100);
    gesturesTouchMove(2, 150 + half, 100);
    gesturesTouchEnd(1, 150 - half, 100);
    gesturesTouchEnd(2, 150 + half, 100);
    const ViewState touch = viewState();
    const std::string what = "spread to " + std::to_string(c.spreadTo);
    expectSameView(touch, dragged(GLUT_ACTIVE_CTRL, {{150, 100}, {150, c.dragTo}}), what);
  }
  EXPECT_GT(dragged(GLUT_ACTIVE_CTRL, {{150, 100}, {150, 140}}).zoom, 1.0f);  // spreading enlarges
}

TEST_F(WebGestures, TwoFingersTogetherPanAsAnAltDragOfTheirMidpoint) {
  gesturesTouchStart(1, 100, 100);
  gesturesTouchStart(2, 140, 100);
  for (const float moved : {10.0f, 20.0f, 30.0f}) {
    gesturesTouchMove(1, 100 + moved, 100 + moved);
    gesturesTouchMove(2, 140 + moved, 100 + moved);
  }
  gesturesTouchEnd(1, 130, 130);
  gesturesTouchEnd(2, 170, 130);
  const ViewState touch = viewState();
  expectSameView(touch, dragged(GLUT_ACTIVE_ALT, {{120, 100}, {150, 130}}), "pan");
  EXPECT_NE(touch.panX, 0.0f);
}

TEST_F(WebGestures, ASecondFingerEndsTheTurnAndAThirdChangesNothing) {
  gesturesTouchStart(1, 150, 100);
  gesturesTouchMove(1, 160, 100);
  gesturesTouchStart(2, 250, 100);  // spread 90
  gesturesTouchStart(3, 10, 10);
  gesturesTouchMove(3, 100, 190);
  gesturesTouchEnd(3, 100, 190);
  gesturesTouchMove(1, 170, 100);  // the spread shrinks by 10, the midpoint moves by 5
  gesturesTouchEnd(1, 170, 100);
  gesturesTouchMove(2, 290, 100);  // the gesture has ended: nothing more
  gesturesTouchEnd(2, 290, 100);
  const ViewState touch = viewState();
  EXPECT_FLOAT_EQ(touch.turnY, 10);
  resetToFirstFrame();
  dragged(GLUT_ACTIVE_SHIFT, {{150, 100}, {160, 100}});
  fakeSetModifiers(GLUT_ACTIVE_CTRL);
  viewMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 205, 205);
  viewMouseMotion(205, 195);
  viewMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 205, 195);
  EXPECT_FLOAT_EQ(touch.zoom, viewState().zoom);
  EXPECT_FLOAT_EQ(touch.panX, 0.2f);  // 5 pixels of a 300-pixel window showing 12 units
  EXPECT_EQ(touch.dragging, 0);
}

TEST_F(WebGestures, AFingerHeldStillOpensTheMenuAndTurnsNothing) {
  gesturesTouchStart(4, 60, 50);
  gesturesTouchMove(4, 60.3f, 49.6f);  // a tremble within the pixel it touched
  gesturesTouchHeld(4);
  EXPECT_EQ(menuOpenedAtX, 60);
  EXPECT_EQ(menuOpenedAtY, 50);
  gesturesTouchMove(4, 100, 100);  // onto the menu: the menu's, not a turn
  gesturesTouchEnd(4, 100, 100);
  EXPECT_FLOAT_EQ(viewState().turnY, 0);
  EXPECT_FLOAT_EQ(viewState().turnX, 0);
  EXPECT_EQ(viewState().dragging, 0);
}

TEST_F(WebGestures, NoMenuOnceATurnHasBegunAfterALiftOrASecondFinger) {
  // A slow turn: one pixel, then the finger held as long as a long press, then on.
  gesturesTouchStart(1, 60, 50);
  gesturesTouchMove(1, 61, 50);
  gesturesTouchHeld(1);
  gesturesTouchMove(1, 62, 50);
  gesturesTouchEnd(1, 62, 50);
  EXPECT_FLOAT_EQ(viewState().turnY, 2);  // the turn went on to the lift
  // Back where it touched, a turn is still a turn.
  gesturesTouchStart(5, 60, 50);
  gesturesTouchMove(5, 61, 50);
  gesturesTouchMove(5, 60, 50);
  gesturesTouchHeld(5);
  gesturesTouchEnd(5, 60, 50);
  gesturesTouchStart(2, 60, 50);
  gesturesTouchEnd(2, 60, 50);
  gesturesTouchHeld(2);
  gesturesTouchStart(3, 60, 50);
  gesturesTouchStart(4, 90, 50);
  gesturesTouchHeld(3);
  EXPECT_EQ(menuOpenedAtX, -1);
}

TEST_F(WebGestures, ATrackpadPinchZoomsAsACtrlDragOfItsDelta) {
  gesturesPinchWheel(-40, 150, 100);  // pinching out: enlarges as a drag 40 pixels down
  const float out = viewState().zoom;
  EXPECT_FLOAT_EQ(out, dragged(GLUT_ACTIVE_CTRL, {{150, 100}, {150, 140}}).zoom);
  SetUp();
  for (int i = 0; i < 4; ++i) gesturesPinchWheel(2.5f, 150, 100);  // fractions add up to 10 up
  EXPECT_FLOAT_EQ(viewState().zoom, dragged(GLUT_ACTIVE_CTRL, {{150, 100}, {150, 90}}).zoom);
  SetUp();
  gesturesPinchWheel(1e30f, 150, 100);  // no overflow: the zoom stays finite and positive
  EXPECT_GT(viewState().zoom, 0.0f);
}

}  // namespace
