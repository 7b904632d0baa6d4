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
  // glutCreateWindow returns: a window manager that reads the class only when it takes the
  // window on has missed it, one that follows the window's properties sees it. Withdrawing
  // and mapping the window again would show it to the first kind, but Weston's X window
  // manager then never takes the window on again.
  XClassHint hint{const_cast<char *>(name), const_cast<char *>(name)};
  XSetClassHint(display, window, &hint);
  XFlush(display);
#else
  (void)name;  // GLUT on this platform is not on X: windows have no class to set
#endif
}
