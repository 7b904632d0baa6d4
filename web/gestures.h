#pragma once
// Touch gestures, and a trackpad's pinch, made into the left-button drags they stand for. A
// tablet has no modifier keys, so each gesture is the drag with the modifier it would need:
//   one finger           turns, as a Shift-drag: press, motions, release
//   two fingers pinching zoom, as a Ctrl-drag: one pixel of spread is one pixel dragged down
//   two fingers together pan, as an Alt-drag of their midpoint
//   one finger held still opens the pop-up menu where it is, unless it has begun to turn
// and a pinch on a trackpad, which reaches the page as a wheel event with Ctrl held, zooms as
// the Ctrl-drag of its delta. The drags go to what gesturesSetDrags was given, which hands them
// to GLUT's mouse and motion callbacks: the view moves exactly as the drag would move it.

// Where the drags go: GLUT's left-button press (state GLUT_DOWN) and release (GLUT_UP), and
// motion, each with the modifier bits the drag is made with; and the menu opened at a point.
struct GestureDrags {
  void (*button)(int state, int x, int y, int modifiers) = nullptr;
  void (*motion)(int x, int y, int modifiers) = nullptr;
  void (*openMenu)(int x, int y) = nullptr;
};

constexpr int GESTURE_LONG_PRESS_MS = 500;  // a finger held this long opens the menu

// Sets where the drags go, and forgets any gesture under way.
void gesturesSetDrags(const GestureDrags &drags);

// A finger touched, moved, or left (or was cancelled) at x, y in window pixels; id tells the
// fingers apart. Fingers past the second are ignored.
void gesturesTouchStart(int id, float x, float y);
void gesturesTouchMove(int id, float x, float y);
void gesturesTouchEnd(int id, float x, float y);

// GESTURE_LONG_PRESS_MS after finger id touched: opens the menu when it is still the only one,
// has not left and is still on the pixel it touched: once it has moved a pixel the turn has
// begun, and the menu opening under a turning finger would take the lift for a choice.
void gesturesTouchHeld(int id);

// A wheel event with Ctrl held (a trackpad's pinch) of deltaY pixels at x, y: pinching out
// gives a negative delta and enlarges. Fractions of a pixel are kept for the next event.
void gesturesPinchWheel(float deltaY, int x, int y);
