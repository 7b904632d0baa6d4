// gl_version: prints the version and renderer strings of the OpenGL a program started on a
// virtual X server gets here, such as "4.5 (Compatibility Profile) Mesa 22.3.6" and "llvmpipe
// (LLVM 15.0.6, 256 bits)", one a line: which Mesa draws the pictures the tests compare.
#include "xdriver.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <cstdio>
#include <exception>
#include <string>

namespace {

// Printed to stdout for --help with status 0, and to stderr for any other argument list with
// status 2.
constexpr const char *kUsage =
    "usage: gl_version\n"
    "Prints GL_VERSION and GL_RENDERER of a GLX context on a virtual X server of its own.\n";

// A null result from glGetString prints as "(none)", so the null pointer never reaches printf's
// %s.
const char *text(GLenum name) {
  const auto *value = reinterpret_cast<const char *>(glGetString(name));
  return value ? value : "(none)";
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 1) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    // An exception from starting the server, or from anything below, ends in the catch with status
    // 1.
    const xdriver::VirtualDisplay screen;
    Display *display = screen.display();
    // RGBA, double-buffered, with at least one depth bit; None ends the attribute list.
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 1, None};
    XVisualInfo *visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (!visual) {
      std::fputs("gl_version: the server offers no double-buffered GLX visual\n", stderr);
      return 1;
    }
    const Window root = RootWindow(display, visual->screen);
    XSetWindowAttributes settings = {};
    // The window uses the chosen visual, which may differ from the root's, and X needs a colormap
    // of that visual for such a window.
    settings.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    const Window window = XCreateWindow(display, root, 0, 0, 16, 16, 0, visual->depth, InputOutput,
                                        visual->visual, CWColormap, &settings);
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    // glXMakeCurrent is only tried when a context was made.
    const bool current = context && glXMakeCurrent(display, window, context);
    if (current) std::printf("%s\n%s\n", text(GL_VERSION), text(GL_RENDERER));
    // The cleanup runs whether or not the context became current, so the error below is reported
    // only after everything is freed.
    glXMakeCurrent(display, None, nullptr);
    if (context) glXDestroyContext(display, context);
    XDestroyWindow(display, window);
    XFreeColormap(display, settings.colormap);
    XFree(visual);
    if (!current) {
      std::fputs("gl_version: no GLX context could be made current\n", stderr);
      return 1;
    }
  } catch (const std::exception &e) {
    std::fprintf(stderr, "gl_version: %s\n", e.what());
    return 1;
  }
  return 0;
}
