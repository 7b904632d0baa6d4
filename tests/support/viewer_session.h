#pragma once
// The built program running on its own virtual X server, found by its title, with its first
// frame captured: the starting point of every end-to-end test.
#include "xdriver.h"

#include <string>
#include <vector>

struct ViewerSession {
  explicit ViewerSession(const std::vector<std::string> &arguments = {});

  Display *display() const { return screen.display(); }
  xdriver::Image capture() const { return xdriver::capture(display(), window); }
  // The next steady picture different from `before`.
  xdriver::Image changedFrom(const xdriver::Image &before) const {
    return xdriver::waitForChange(display(), window, before);
  }
  // Waits for a steady picture equal to `expected`; true when it came.
  bool shows(const xdriver::Image &expected) const;

  xdriver::VirtualDisplay screen;
  xdriver::Program program;
  Window window = 0;
  xdriver::Image first;  // the first frame
};

// Checks that the window opened at (50, 50), 300 x 200, and that its first frame shows the seven
// cubes of the first view.
void expectFirstWindow(ViewerSession &viewer);

// Channels of a captured pixel, at window coordinates with y counted from the bottom.
int redAt(const xdriver::Image &image, int x, int yFromBottom);
bool isBlackAt(const xdriver::Image &image, int x, int yFromBottom);
