// Letter keys turn the key angles, arrow and page keys step or jump to preset views, Esc quits.
#include "view_internal.h"

#include <cstdlib>

using viewer_detail::view;

namespace {

constexpr unsigned char kEscape = 27;
constexpr float kLetterStep = 2.0f;     // degrees per x/y/z key
constexpr float kArrowStep = 1.0f;      // degrees per arrow or page key
constexpr float kArrowStepAlt = 10.0f;  // the same with Alt held
constexpr float kHalfTurn = 180.0f;

// Jumps to the view the key names: one axis at 0 or 180 degrees, the others at 0, no turns.
void presetView(int key) {
  view.keyAngleX = key == GLUT_KEY_DOWN ? kHalfTurn : 0.0f;
  view.keyAngleY = key == GLUT_KEY_RIGHT ? kHalfTurn : 0.0f;
  view.keyAngleZ = key == GLUT_KEY_PAGE_UP ? kHalfTurn : 0.0f;
  view.turnX = view.turnY = view.turnZ = 0.0f;
}

// Turns the key angles by step degrees in the direction the key names.
void stepTurn(int key, float step) {
  switch (key) {
    case GLUT_KEY_LEFT: view.keyAngleY -= step; break;
    case GLUT_KEY_RIGHT: view.keyAngleY += step; break;
    case GLUT_KEY_UP: view.keyAngleX -= step; break;
    case GLUT_KEY_DOWN: view.keyAngleX += step; break;
    case GLUT_KEY_PAGE_UP: view.keyAngleZ -= step; break;
    case GLUT_KEY_PAGE_DOWN: view.keyAngleZ += step; break;
    default: break;  // the caller passes only these keys
  }
}

}  // namespace

int viewKey(unsigned char key, int /*x*/, int /*y*/) {
  view.mode = viewModifierMode();
  switch (key) {
    case 'x': view.keyAngleX += kLetterStep; return 1;
    case 'X': view.keyAngleX -= kLetterStep; return 1;
    case 'y': view.keyAngleY += kLetterStep; return 1;
    case 'Y': view.keyAngleY -= kLetterStep; return 1;
    case 'z': view.keyAngleZ += kLetterStep; return 1;
    case 'Z': view.keyAngleZ -= kLetterStep; return 1;
    case kEscape: std::exit(0);
    default: return 0;
  }
}

int viewSpecialKey(int key, int /*x*/, int /*y*/) {
  // The mode is stored for every key, so a key pressed during a drag changes what it does.
  view.mode = viewModifierMode();
  if (key < GLUT_KEY_LEFT || key > GLUT_KEY_PAGE_DOWN) return 0;
  switch (view.mode) {
    case ModeTurn: return 1;  // Shift holds the keys back but still claims them
    case ModeZoom: presetView(key); return 1;
    default:
      // Shift+Ctrl and Ctrl+Alt fall back to the plain step.
      stepTurn(key, view.mode == ModePan ? kArrowStepAlt : kArrowStep);
      return 1;
  }
}

void viewOnSpecial(int key, int x, int y) {
  if (viewSpecialKey(key, x, y)) glutPostRedisplay();
}

void viewOnKeyUp(unsigned char key, int /*x*/, int /*y*/) {
  if (key == kEscape) std::exit(0);
}
