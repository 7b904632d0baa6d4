#include "viewer_session.h"

#include "initial_view.h"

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

void expectFirstWindow(ViewerSession &viewer) {
  ASSERT_NE(viewer.window, 0u) << viewer.program.errorOutput();
  const xdriver::Geometry g = xdriver::geometry(viewer.display(), viewer.window);
  EXPECT_EQ(g.x, 50);
  EXPECT_EQ(g.y, 50);
  EXPECT_EQ(g.width, 300);
  EXPECT_EQ(g.height, 200);
  ASSERT_EQ(viewer.first.width, 300);
  for (int i = 0; i < 7; ++i) {
    const WindowPoint c = initialCubeCentre(i, 7);
    EXPECT_GT(redAt(viewer.first, c.x, c.y), 60) << "cube " << i;
  }
}
