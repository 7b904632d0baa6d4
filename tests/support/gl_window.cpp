#include "gl_window.h"

#include "fake_glut_input.h"
#include "scene.h"
#include "scene_state.h"
#include "view_internal.h"
#include "xdriver.h"

#include <GL/freeglut.h>  // glutMainLoopEvent
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>

// The leak checker's entry point, present only in sanitized builds.
extern "C" __attribute__((weak)) void __lsan_do_leak_check();

namespace {

constexpr int kSecondWindowX = 360;  // beside the test window, so the two never overlap
constexpr int kSecondWindowY = 50;

int testWindow = 0;
ViewState programView;       // the view as the program's start-up leaves it
std::set<int> shownWindows;  // windows whose first display callback has come
Frame lastFrame;             // the back buffer as the last swap found it

void markShown() { shownWindows.insert(glutGetWindow()); }

// Lets the current window map before anything is drawn into it.
int waitUntilShown() {
  const int window = glutGetWindow();
  glutDisplayFunc(markShown);
  xdriver::waitUntil([window] {
    glutMainLoopEvent();
    return shownWindows.count(window) > 0;
  });
  return window;
}

// Reads the back buffer, which holds the finished frame until the swap.
void readBackBuffer(Frame &frame) {
  frame.width = glutGet(GLUT_WINDOW_WIDTH);
  frame.height = glutGet(GLUT_WINDOW_HEIGHT);
  std::vector<unsigned char> rgb(static_cast<size_t>(frame.width) * frame.height * 3);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, frame.width, frame.height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
  for (size_t i = 0; i < frame.pixels.size(); ++i)
    frame.pixels[i] =
        (uint32_t{rgb[3 * i]} << 16) | (uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
}

}  // namespace

// The test binary links with --wrap=glutSwapBuffers: every frame is read back before it is shown.
extern "C" void __real_glutSwapBuffers();
extern "C" void __wrap_glutSwapBuffers() {
  readBackBuffer(lastFrame);
  __real_glutSwapBuffers();
}

int Frame::maxRed(int x, int y, int radius) const {
  int best = 0;
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const int px = x + dx, py = y + dy;
      if (px < 0 || py < 0 || px >= width || py >= height) continue;
      const int r = static_cast<int>((at(px, py) >> 16) & 0xff);
      best = std::max(best, r);
    }
  return best;
}

void resetToFirstFrame() {
  viewer_detail::view = programView;
  scene_detail::cubeCount = scene_detail::kInitialCubeCount;
  scene_detail::gridShown = 0;
  fakeSetModifiers(0);
  fakeResetRedisplays();
  sceneSetupRendering();
  viewOnReshape(kTestWindowWidth, kTestWindowHeight);
}

Frame renderFrame() {
  lastFrame = Frame{};
  sceneDisplay();
  return lastFrame;
}

Frame readFrame() {
  Frame frame;
  readBackBuffer(frame);
  return frame;
}

int openProgramWindow() {
  glutInitWindowPosition(kSecondWindowX, kSecondWindowY);
  glutCreateWindow("n cubes");
  const int window = waitUntilShown();
  sceneSetupRendering();
  viewOnReshape(kTestWindowWidth, kTestWindowHeight);
  return window;
}

void closeProgramWindow(int window) {
  glutDestroyWindow(window);
  glutMainLoopEvent();  // freeglut closes destroyed windows in its event loop
  glutSetWindow(testWindow);
}

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  auto screen = std::make_unique<xdriver::VirtualDisplay>();
  setenv("DISPLAY", screen->name().c_str(), 1);

  sceneOpenWindow(&argc, argv);
  programView = viewState();
  testWindow = waitUntilShown();
  resetToFirstFrame();

  const int result = RUN_ALL_TESTS();
  // Leaving by _Exit skips the leak checker's exit handler: a sanitized build checks here, while
  // the GL driver is still loaded (see tests/sanitizer).
  if (__lsan_do_leak_check) __lsan_do_leak_check();
  // Stop the X server, then leave without exit handlers that might still talk to it.
  screen.reset();
  std::_Exit(result);
}
