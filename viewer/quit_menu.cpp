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
// - The right press that opens the menu leaves the pointer's events with the program's window
//   until the button is let go: on X the press grabs the pointer for it, as X does for every
//   press, and Wine, whose windows are X windows, sends them the same way. freeglut then takes
//   the motion there for none over the menu, and the release in that window's coordinates for
//   the screen's, so a release on the entry, after the press and a move onto it (how menus are
//   chosen on desktops), chose nothing and left the menu open. The toolkit hands the pointer to
//   the menu's window when the menu opens, as a click on its entry would find it.
#include "viewer.h"

#include <cstdlib>

// The one place the menu reaches below GLUT, to hand the pointer to the menu's window.
// GLUT on X (freeglut on Linux and the BSDs) ends the press's grab with Xlib, found with GLX
// in the process through freeglut: looked up there rather than linked, the toolkit needs
// nothing more than GLUT and GL, and a GLUT without them (not on X) leaves the grab alone.
// GLUT on Windows captures the mouse for the menu's window, found from its device context.
#if defined(_WIN32)
#define VIEWER_GLUT_ON_WIN32 1
#include <windows.h>
#elif (defined(__linux__) || defined(__FreeBSD__)) && !defined(__EMSCRIPTEN__)
#define VIEWER_GLUT_ON_X11 1
#include <dlfcn.h>
#endif

namespace {

constexpr int kQuitEntry = 0;  // value of the "Quitter" entry

int menuWindow = 0;             // the window freeglut draws the menu in; 0 when not known
bool closedAwayFromIt = false;  // the menu last closed with the pointer outside its window
#if defined(VIEWER_GLUT_ON_WIN32)
HWND menuWindowHandle = nullptr;  // the menu's window, to capture the mouse for
#endif

// The menu window's reshape: freeglut's own viewport, then a swap so that the next frame is
// drawn at the new size (see above).
void menuWindowReshaped(int width, int height) {
  glViewport(0, 0, width, height);
  glutSwapBuffers();
}

// Hands the pointer's events from the program's window, where the press that opened the menu
// left them, to the menu's: on X to the window under the pointer, the menu's among them, on
// Windows to the menu's window until the menu closes. A release on the entry then reaches the
// menu's window, in its coordinates, and chooses it.
void handPointerToMenu() {
#if defined(VIEWER_GLUT_ON_WIN32)
  if (menuWindowHandle != nullptr) SetCapture(menuWindowHandle);
#elif defined(VIEWER_GLUT_ON_X11)
  using CurrentDisplay = void *(*)();
  using UngrabPointer = int (*)(void *display, unsigned long time);
  static const auto currentDisplay =
      reinterpret_cast<CurrentDisplay>(dlsym(RTLD_DEFAULT, "glXGetCurrentDisplay"));
  static const auto ungrabPointer =
      reinterpret_cast<UngrabPointer>(dlsym(RTLD_DEFAULT, "XUngrabPointer"));
  if (currentDisplay == nullptr || ungrabPointer == nullptr) return;
  void *display = currentDisplay();
  constexpr unsigned long kCurrentTime = 0;  // Xlib's CurrentTime
  if (display != nullptr) ungrabPointer(display, kCurrentTime);
#endif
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
  if (status == GLUT_MENU_IN_USE) {
    handPointerToMenu();
    closedAwayFromIt = false;
    return;
  }
#if defined(VIEWER_GLUT_ON_WIN32)
  if (menuWindowHandle != nullptr && GetCapture() == menuWindowHandle) ReleaseCapture();
#endif
  if (menuWindow == 0) {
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
#if defined(VIEWER_GLUT_ON_WIN32)
    // freeglut made the menu's window current, with its device context.
    menuWindowHandle = WindowFromDC(wglGetCurrentDC());
#endif
  }
  glutSetWindow(window);
}

void quitMenuSelect(int value) {
  if (value == kQuitEntry) std::exit(0);
}
