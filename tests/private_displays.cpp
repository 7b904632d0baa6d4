// Holds desktops (tools/xdriver/desktop.h) for the test of private X servers: starts one of each
// kind named on the command line, marks each display's root window with MARK, prints each
// display's name on a line of its own and keeps them until SIGTERM or SIGINT, then stops them.
//
//     ncubes_private_displays MARK KIND...     (KIND: bare, openbox or weston)
#include "desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s MARK KIND...\n", argv[0]);
    return 2;
  }
  const std::string mark = argv[1];
  // Taken by sigwait below rather than by the default action, so that the desktops are stopped.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  try {
    std::vector<std::unique_ptr<xdriver::Desktop>> desktops;
    for (int i = 2; i < argc; ++i) {
      desktops.push_back(std::make_unique<xdriver::Desktop>(xdriver::desktopKind(argv[i])));
      Display *display = desktops.back()->display();
      XChangeProperty(display, DefaultRootWindow(display),
                      XInternAtom(display, "NCUBES_MARK", False), XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char *>(mark.c_str()),
                      static_cast<int>(mark.size()));
      XSync(display, False);
      // The test reads each name as it comes, while this process waits for its stop.
      std::cout << desktops.back()->name() << '\n' << std::flush;
    }
    int signal = 0;
    sigwait(&stop, &signal);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
