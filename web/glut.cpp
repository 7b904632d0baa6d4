// GLUT in the browser: the one window is the page's canvas, the callbacks are called from the
// page's events (library.js), and a redisplay is drawn at the browser's next animation frame.
// emscripten's own GLUT hands the motion callback the pointer's previous position, drops the
// characters typed with Ctrl or Alt and reads characters from US key codes; this one gives the
// position of the event, every character, and the character the reader's layout types.
#include "gestures.h"
#include "keys.h"
#include "web_layer.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <cmath>

namespace web_detail {
Window window;
}

using web_detail::window;

namespace {

constexpr int kWindowId = 1;  // GLUT numbers windows from 1; there is only this one

// Draws the frame a redisplay asked for.
EM_BOOL drawFrame(double /*time*/, void * /*data*/) {
  window.redisplayPosted = 0;
  if (window.display) window.display();
  glFlush();  // the GL layer draws what the frame left in its batch
  webFrameDrawn();
  return EM_FALSE;
}

// The canvas's size now: the backing store follows it at the screen's pixel ratio, and the
// program, which sees CSS pixels, gets a reshape when it changed.
void followCanvasSize() {
  const int width = webCanvasWidth();
  const int height = webCanvasHeight();
  const double ratio = webPixelRatio() > 0 ? webPixelRatio() : 1.0;
  const int pixelWidth = static_cast<int>(std::lround(width * ratio));
  const int pixelHeight = static_cast<int>(std::lround(height * ratio));
  if (width == window.width && height == window.height && pixelWidth == window.pixelWidth &&
      pixelHeight == window.pixelHeight)
    return;
  window.width = width;
  window.height = height;
  window.pixelWidth = pixelWidth;
  window.pixelHeight = pixelHeight;
  webSetBackingStore(pixelWidth, pixelHeight);
  if (window.reshape) {
    window.reshape(width, height);
  } else {
    glViewport(0, 0, width, height);
  }
  // The program set its viewport in the CSS pixels it sees; the canvas has ratio times more.
  glViewport(0, 0, pixelWidth, pixelHeight);
  glutPostRedisplay();
}

void gestureButton(int state, int x, int y, int modifiers) {
  web_detail::deliverButton(GLUT_LEFT_BUTTON, state, x, y, modifiers);
}

void gestureMotion(int x, int y, int modifiers) { web_detail::deliverMotion(x, y, modifiers); }

}  // namespace

void web_detail::deliverButton(int button, int state, int x, int y, int modifiers) {
  window.modifiers = modifiers;
  if (window.mouse) window.mouse(button, state, x, y);
  window.modifiers = 0;
}

void web_detail::deliverMotion(int x, int y, int modifiers) {
  window.modifiers = modifiers;
  if (window.motion) window.motion(x, y);
  window.modifiers = 0;
}

// ---------------------------------------------------------------------------------------------
// The page's events, from library.js. Positions are in CSS pixels from the canvas's top-left.

extern "C" {

EMSCRIPTEN_KEEPALIVE void webResized() { followCanvasSize(); }

EMSCRIPTEN_KEEPALIVE void webMouseButton(int button, int state, int x, int y, int modifiers) {
  web_detail::deliverButton(button, state, x, y, modifiers);
}

EMSCRIPTEN_KEEPALIVE void webMouseMotion(int x, int y, int buttonsHeld, int modifiers) {
  window.modifiers = modifiers;
  if (buttonsHeld && window.motion) window.motion(x, y);
  if (!buttonsHeld && window.passiveMotion) window.passiveMotion(x, y);
  window.modifiers = 0;
}

// The mouse wheel: GLUT's buttons 3 (up) and 4 (down), pressed and released, as freeglut gives
// them; with Ctrl held (a trackpad's pinch) a zoom instead.
EMSCRIPTEN_KEEPALIVE void webWheel(float deltaY, int x, int y, int modifiers) {
  if (modifiers & GLUT_ACTIVE_CTRL) {
    gesturesPinchWheel(deltaY, x, y);
    return;
  }
  if (deltaY == 0) return;
  const int button = deltaY < 0 ? 3 : 4;
  web_detail::deliverButton(button, GLUT_DOWN, x, y, modifiers);
  web_detail::deliverButton(button, GLUT_UP, x, y, modifiers);
}

// A key pressed (down 1) or released (0), given to the program when `given` (0 while the
// page's menu is open: the key then only says which modifiers are held); returns 1 when the page
// should keep the browser from acting on it.
EMSCRIPTEN_KEEPALIVE int webKey(int down, const char *key, const char *code, int x, int y,
                                int modifiers, int given) {
  const WebKey webKey = webKeyFromEvent(key, code, modifiers);
  const int before = webKeyModifiers(&window.modifierKeys, webKey, down, modifiers);
  if (!given || webKeyIsTheBrowsers(webKey, modifiers)) return 0;
  const int asked = window.redisplaysAsked;
  window.modifiers = before;
  if (webKey.kind == WebKeyCharacter) {
    const auto character = static_cast<unsigned char>(webKey.code);
    if (down && window.keyboard) window.keyboard(character, x, y);
    if (!down && window.keyboardUp) window.keyboardUp(character, x, y);
  } else if (webKey.kind == WebKeySpecial) {
    if (down && window.special) window.special(webKey.code, x, y);
    if (!down && window.specialUp) window.specialUp(webKey.code, x, y);
  }
  window.modifiers = 0;
  return webKeyTakenBack(webKey, window.redisplaysAsked != asked) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void webTouch(int phase, int id, float x, float y) {
  switch (phase) {
    case 0: gesturesTouchStart(id, x, y); break;
    case 1: gesturesTouchMove(id, x, y); break;
    default: gesturesTouchEnd(id, x, y); break;
  }
}

EMSCRIPTEN_KEEPALIVE void webTouchHeld(int id) { gesturesTouchHeld(id); }

}  // extern "C"

// ---------------------------------------------------------------------------------------------
// GLUT's calls

void glutInit(int * /*argc*/, char ** /*argv*/) {}

void glutInitDisplayMode(unsigned int /*mode*/) {}  // WebGL's buffers are the page's

// The page gives the canvas its size; the program's wish stands for nothing here.
void glutInitWindowSize(int /*width*/, int /*height*/) {}

void glutInitWindowPosition(int /*x*/, int /*y*/) {}

int glutCreateWindow(const char * /*title*/) {
  if (window.created) return 0;  // the page has one canvas
  window.created = 1;
  webCreateContext();
  GestureDrags drags;
  drags.button = gestureButton;
  drags.motion = gestureMotion;
  drags.openMenu = webOpenMenu;
  gesturesSetDrags(drags);
  return kWindowId;
}

int glutGetWindow() { return window.created ? kWindowId : 0; }

// Only the one window exists: any other stays unknown, and the current one stays current.
void glutSetWindow(int /*window*/) {}

void glutDisplayFunc(void (*callback)()) { window.display = callback; }
void glutReshapeFunc(void (*callback)(int, int)) { window.reshape = callback; }
void glutKeyboardFunc(void (*callback)(unsigned char, int, int)) { window.keyboard = callback; }
void glutKeyboardUpFunc(void (*callback)(unsigned char, int, int)) { window.keyboardUp = callback; }
void glutSpecialFunc(void (*callback)(int, int, int)) { window.special = callback; }
void glutSpecialUpFunc(void (*callback)(int, int, int)) { window.specialUp = callback; }
void glutMouseFunc(void (*callback)(int, int, int, int)) { window.mouse = callback; }
void glutMotionFunc(void (*callback)(int, int)) { window.motion = callback; }
void glutPassiveMotionFunc(void (*callback)(int, int)) { window.passiveMotion = callback; }

void glutPostRedisplay() {
  ++window.redisplaysAsked;
  if (window.redisplayPosted || !window.created) return;
  window.redisplayPosted = 1;
  emscripten_request_animation_frame(drawFrame, nullptr);
}

void glutSwapBuffers() {}  // the browser shows the canvas once the frame's code returns

int glutGetModifiers() { return window.modifiers; }

int glutGet(GLenum what) {
  switch (what) {
    case GLUT_WINDOW_WIDTH: return window.width;
    case GLUT_WINDOW_HEIGHT: return window.height;
    case GLUT_WINDOW_X:
    case GLUT_WINDOW_Y: return 0;  // the canvas is the page's; its place is the page's affair
    case GLUT_ELAPSED_TIME: return static_cast<int>(emscripten_get_now());
    default: return 0;
  }
}

// The page's events drive everything from here: the first reshape and frame, then input. The
// program's main never regains control, as with a desktop GLUT.
void glutMainLoop() {
  webAttachInput(GESTURE_LONG_PRESS_MS);
  followCanvasSize();
  glutPostRedisplay();
  emscripten_unwind_to_js_event_loop();
}
