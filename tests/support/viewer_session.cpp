#include "viewer_session.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> commandLine(const std::vector<std::string> &arguments) {
  std::vector<std::string> argv = {NCUBES_PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

}  // namespace

ViewerSession::ViewerSession(const std::vector<std::string> &arguments)
    : program(screen, commandLine(arguments)) {
  window = xdriver::findWindow(display(), "n cubes");
  if (window) first = xdriver::waitForPicture(display(), window);
}

bool ViewerSession::shows(const xdriver::Image &expected) const {
  return xdriver::waitForSteady(display(), window, [&](const xdriver::Image &now) {
           return now == expected;
         }).width > 0;
}

int redAt(const xdriver::Image &image, int x, int yFromBottom) {
  return xdriver::red(image.at(x, image.height - 1 - yFromBottom));
}

bool isBlackAt(const xdriver::Image &image, int x, int yFromBottom) {
  return image.at(x, image.height - 1 - yFromBottom) == 0;
}
