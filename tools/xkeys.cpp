// xkeys: types keys on the X display $DISPLAY as a person does, through XTest, to whatever
// window has the keyboard (the pointer's): for finding which keys a browser in a window there
// keeps for itself (tests/web/browser-keys.mjs).
//
//     xkeys X Y "KEY ..."
//
// moves the pointer to the screen point X, Y, then types the keys, written as the snapshot
// tool's --keys takes them (ctrl+Page_Down, alt+Left).
#include "snapshot_script.h"
#include "xdriver.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fputs("usage: xkeys X Y \"KEY ...\"\n", stderr);
    return 2;
  }
  snapshot::Command command;
  std::string error;
  if (!snapshot::parseCommand({"--out", "unused.png", "--keys", argv[3], "--", "true"}, &command,
                              &error)) {
    std::fprintf(stderr, "xkeys: %s\n", error.c_str());
    return 2;
  }
  Display *display = XOpenDisplay(nullptr);
  if (!display) {
    std::fputs("xkeys: cannot open the display\n", stderr);
    return 1;
  }
  XTestFakeMotionEvent(display, -1, std::atoi(argv[1]), std::atoi(argv[2]), CurrentTime);
  XSync(display, False);
  for (const snapshot::Step &step : command.steps)
    xdriver::typeKey(display, step.key, step.modifiers);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
