// Touch gestures and a trackpad's pinch as the left-button drags they stand for.
#include "gestures.h"

#include <GL/glut.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kTurn = GLUT_ACTIVE_SHIFT;  // the modifier of each drag
constexpr int kZoom = GLUT_ACTIVE_CTRL;
constexpr int kPan = GLUT_ACTIVE_ALT;
constexpr int kNoFinger = -1;
// A position or a pinch past this many pixels is taken as this far: ints hold it, and no
// screen is that large.
constexpr float kFarthest = 1e6f;

enum Phase {
  Idle,        // no finger down
  OneFinger,   // a turn under way
  TwoFingers,  // a pinch or a pan under way
  Finished,    // a gesture ended with fingers still down: nothing until they have all left
};

struct Point {
  float x = 0, y = 0;
};

struct Gestures {
  GestureDrags drags;
  Phase phase = Idle;
  int ids[2] = {kNoFinger, kNoFinger};
  Point at[2];
  int fingersDown = 0;       // every finger down, the ignored ones too
  bool turned = false;       // the one finger has moved a pixel: no long press now
  int lastX = 0, lastY = 0;  // the one finger's drag position
  float startSpread = 0;     // the two fingers' distance when the second touched
  int zoomY = 0;             // the zoom drag's pointer, moved by the change of spread
  int zoomBaseY = 0;
  int panX = 0, panY = 0;    // the pan drag's pointer: the fingers' midpoint
  float wheelRemainder = 0;  // the part of the pinch's deltas not dragged yet
};

Gestures g;

int toPixel(float value) {
  return static_cast<int>(std::lround(std::clamp(value, -kFarthest, kFarthest)));
}

float spread() { return std::hypot(g.at[1].x - g.at[0].x, g.at[1].y - g.at[0].y); }

Point midpoint() { return {(g.at[0].x + g.at[1].x) / 2, (g.at[0].y + g.at[1].y) / 2}; }

// One whole drag, from press to release, from (x0, y0) to (x1, y1) with the given modifier.
void drag(int x0, int y0, int x1, int y1, int modifiers) {
  g.drags.button(GLUT_DOWN, x0, y0, modifiers);
  g.drags.motion(x1, y1, modifiers);
  g.drags.button(GLUT_UP, x1, y1, modifiers);
}

int slotOf(int id) {
  for (int i = 0; i < 2; ++i)
    if (g.ids[i] == id) return i;
  return kNoFinger;
}

void beginTwoFingers() {
  g.phase = TwoFingers;
  g.startSpread = spread();
  const Point middle = midpoint();
  g.panX = toPixel(middle.x);
  g.panY = toPixel(middle.y);
  g.zoomBaseY = g.panY;
  g.zoomY = g.zoomBaseY;
}

// The two fingers moved: the change of their spread zooms, the move of their midpoint pans.
void moveTwoFingers() {
  const int zoomY = g.zoomBaseY + toPixel(spread() - g.startSpread);
  if (zoomY != g.zoomY) {
    drag(g.panX, g.zoomY, g.panX, zoomY, kZoom);
    g.zoomY = zoomY;
  }
  const Point middle = midpoint();
  const int x = toPixel(middle.x);
  const int y = toPixel(middle.y);
  if (x != g.panX || y != g.panY) {
    drag(g.panX, g.panY, x, y, kPan);
    g.panX = x;
    g.panY = y;
  }
}

}  // namespace

void gesturesSetDrags(const GestureDrags &drags) {
  g = Gestures{};
  g.drags = drags;
}

void gesturesTouchStart(int id, float x, float y) {
  ++g.fingersDown;
  if (!g.drags.button) return;
  switch (g.phase) {
    case Idle:
      g.phase = OneFinger;
      g.ids[0] = id;
      g.at[0] = {x, y};
      g.turned = false;
      g.lastX = toPixel(x);
      g.lastY = toPixel(y);
      g.drags.button(GLUT_DOWN, g.lastX, g.lastY, kTurn);
      break;
    case OneFinger:
      // The turn ends where the first finger is; the two fingers start afresh.
      g.drags.button(GLUT_UP, g.lastX, g.lastY, kTurn);
      g.ids[1] = id;
      g.at[1] = {x, y};
      beginTwoFingers();
      break;
    case TwoFingers:
    case Finished: break;  // a third finger means nothing
  }
}

void gesturesTouchMove(int id, float x, float y) {
  const int slot = slotOf(id);
  if (slot == kNoFinger || !g.drags.button) return;
  g.at[slot] = {x, y};
  if (g.phase == OneFinger) {
    const int px = toPixel(x);
    const int py = toPixel(y);
    if (px == g.lastX && py == g.lastY) return;
    g.turned = true;
    g.lastX = px;
    g.lastY = py;
    g.drags.motion(px, py, kTurn);
  } else if (g.phase == TwoFingers) {
    moveTwoFingers();
  }
}

void gesturesTouchEnd(int id, float x, float y) {
  if (g.fingersDown > 0) --g.fingersDown;
  const int slot = slotOf(id);
  if (slot != kNoFinger && g.drags.button) {
    if (g.phase == OneFinger) {
      gesturesTouchMove(id, x, y);
      g.drags.button(GLUT_UP, g.lastX, g.lastY, kTurn);
    }
    if (g.phase == OneFinger || g.phase == TwoFingers) g.phase = Finished;
    g.ids[slot] = kNoFinger;
  }
  if (g.fingersDown == 0) {
    g.phase = Idle;
    g.ids[0] = g.ids[1] = kNoFinger;
  }
}

void gesturesTouchHeld(int id) {
  if (g.phase != OneFinger || g.ids[0] != id || g.turned || g.fingersDown != 1) return;
  g.drags.button(GLUT_UP, g.lastX, g.lastY, kTurn);
  g.phase = Finished;
  if (g.drags.openMenu) g.drags.openMenu(g.lastX, g.lastY);
}

void gesturesPinchWheel(float deltaY, int x, int y) {
  if (!g.drags.button || !std::isfinite(deltaY)) return;
  g.wheelRemainder = std::clamp(g.wheelRemainder - deltaY, -kFarthest, kFarthest);
  const float whole = std::trunc(g.wheelRemainder);
  if (whole == 0) return;
  g.wheelRemainder -= whole;
  drag(x, y, x, y + static_cast<int>(whole), kZoom);
}
