// The window's class (WM_CLASS), by which window managers and docks match the window with the
// program's desktop entry and apply their per-program rules.
#include "scene.h"

#ifdef NCUBES_X11_WINDOW_CLASS
#include <GL/glx.h>
#include <X11/Xutil.h>
#endif

void sceneSetWindowClass(const char *name) {
#ifdef NCUBES_X11_WINDOW_CLASS
  // GLUT draws into the X window itself, so the current GLX drawable is the window.
  Display *display = glXGetCurrentDisplay();
  const Window window = glXGetCurrentDrawable();
  if (!display || !window) return;
  // GLUT sets no class, and it has mapped the window and waited for it to show before
  // glutCreateWindow returns, by when a window manager has already read the class it found.
  // Withdrawn and mapped again, the window is taken on anew with its class.
  XClassHint hint{const_cast<char *>(name), const_cast<char *>(name)};
  XSetClassHint(display, window, &hint);
  XWithdrawWindow(display, window, DefaultScreen(display));
  XMapWindow(display, window);
  XFlush(display);
#else
  (void)name;  // GLUT on this platform is not on X: windows have no class to set
#endif
}
