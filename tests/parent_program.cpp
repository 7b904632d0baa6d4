// Runs a program built on the toolkit on a virtual X server of its own and checks the two things
// every such program gets from it: a Shift-drag turns the picture (the window shows another
// one), and Esc ends the program with status 0. tests/parent.cmake runs it on the program of a
// project that took the ncubes tree in.
//
//     parent_program PROGRAM TITLE
#include "xdriver.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

namespace {

int fail(const std::string &what) {
  std::fprintf(stderr, "parent_program: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) return fail("usage: parent_program PROGRAM TITLE");
  const std::string title = argv[2];
  try {
    xdriver::VirtualDisplay screen;
    xdriver::Program program(screen, {argv[1]});
    Display *display = screen.display();
    const Window window = xdriver::findWindow(display, title);
    if (window == 0) return fail("no window titled \"" + title + "\" showed");
    // Without a window manager a window that leaves its place to one lands at (-1, -1), partly
    // off the screen, where X cannot read it back: placed as one would place it.
    const xdriver::Geometry place = xdriver::geometry(display, window);
    if (place.x < 0 || place.y < 0)
      xdriver::move(display, window, std::max(place.x, 0), std::max(place.y, 0));
    const xdriver::Image first = xdriver::waitForPicture(display, window);
    if (first.width == 0) return fail("the window showed nothing: " + xdriver::whyWaitFailed());

    xdriver::drag(display, window, xdriver::Shift, 60, 100, 110, 100);
    const xdriver::Image turned = xdriver::waitForChange(display, window, first);
    if (turned == first) return fail("a Shift-drag left the picture as it was");

    xdriver::movePointer(display, window, first.width / 2, first.height / 2);
    xdriver::typeKey(display, "Escape");
    int status = -1;
    if (!program.waitExit(&status)) return fail("the program was still running after Esc");
    if (status != 0) return fail("Esc ended the program with status " + std::to_string(status));
    std::printf("parent_program: a Shift-drag turned %s, and Esc ended it with status 0\n",
                title.c_str());
    return 0;
  } catch (const std::exception &error) {
    return fail(error.what());
  }
}
