// The right-button pop-up menu whose one entry ends the program.
//
// freeglut draws a menu in a window of its own, created by glutCreateMenu, and two of its habits
// need mending here:
// - Mesa's software rasteriser (llvmpipe under Xvfb, in a virtual machine, over ssh) learns a
//   window's new size only when its buffers are swapped. The menu's window is resized to the
//   menu when the menu first opens, so the first frame drawn there went to a buffer of the old
//   size and the menu stayed black until the pointer moved onto its entry.
// - A click in the program's window while the menu is open is checked against the entry in
//   mixed coordinates (the window's against the screen's), so a click away from the menu, as far
//   right and down of it as the window lies from the screen's corner, chose "Quitter" instead of
//   closing the menu.
#include "viewer.h"

#include <cstdlib>

namespace {

constexpr int kQuitEntry = 0;  // value of the "Quitter" entry

int menuWindow = 0;             // the window freeglut draws the menu in; 0 when not known
bool closedAwayFromIt = false;  // the menu last closed with the pointer outside its window

// The menu window's reshape: freeglut's own viewport, then a swap so that the next frame is
// drawn at the new size (see above).
void menuWindowReshaped(int width, int height) {
  glViewport(0, 0, width, height);
  glutSwapBuffers();
}

struct ScreenBox {
  int left, top, width, height;
  bool holds(int x, int y) const {
    return x >= left && x < left + width && y >= top && y < top + height;
  }
};

ScreenBox screenBoxOf(int window) {
  const int current = glutGetWindow();
  glutSetWindow(window);
  const ScreenBox box{glutGet(GLUT_WINDOW_X), glutGet(GLUT_WINDOW_Y), glutGet(GLUT_WINDOW_WIDTH),
                      glutGet(GLUT_WINDOW_HEIGHT)};
  glutSetWindow(current);
  return box;
}

// GLUT's menu status callback. On closing, (x, y) is the pointer in the window the menu belongs
// to, which is then current; freeglut calls the menu callback after this one.
void menuStatusChanged(int status, int x, int y) {
  if (status == GLUT_MENU_IN_USE || menuWindow == 0) {
    closedAwayFromIt = false;
    return;
  }
  const ScreenBox window = screenBoxOf(glutGetWindow());
  closedAwayFromIt = !screenBoxOf(menuWindow).holds(window.left + x, window.top + y);
}

// The menu's callback: an entry chosen by a click outside the menu is no choice.
void menuEntryChosen(int value) {
  if (closedAwayFromIt) return;
  quitMenuSelect(value);
}

}  // namespace

void quitMenuCreate() {
  const int window = glutGetWindow();
  glutCreateMenu(menuEntryChosen);
  glutAddMenuEntry("Quitter", kQuitEntry);
  glutAttachMenu(GLUT_RIGHT_BUTTON);
  glutMenuStatusFunc(menuStatusChanged);
  // freeglut numbers windows in the order they are made, the menu's among them: made right after
  // `window`, it is the next. glutGetWindow names no menu's window, so it answers 0 there.
  glutSetWindow(window + 1);
  if (glutGetWindow() == 0) {
    menuWindow = window + 1;
    glutReshapeFunc(menuWindowReshaped);
  }
  glutSetWindow(window);
}

void quitMenuSelect(int value) {
  if (value == kQuitEntry) std::exit(0);
}
