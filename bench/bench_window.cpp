// Opens the benchmark window, on a private virtual X server when there is no display.
#include "bench_window.h"

#include "scene.h"
#include "xdriver.h"

#include <viewer/viewer.h>

#include <GL/freeglut.h>  // glutMainLoopEvent

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr const char *kSingleThreaded = "0";

std::unique_ptr<xdriver::VirtualDisplay> privateDisplay;
std::string rendererThreads;
bool shown = false;

void markShown() { shown = true; }

bool displayGiven(int argc, char **argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-display") == 0) return true;
  const char *display = std::getenv("DISPLAY");
  return display && *display;
}

}  // namespace

void benchOpenWindow(int *argc, char **argv) {
  if (!displayGiven(*argc, argv)) {
    privateDisplay = std::make_unique<xdriver::VirtualDisplay>();
    setenv("DISPLAY", privateDisplay->name().c_str(), 1);
  }
  // Mesa reads it when the context is created, which glutCreateWindow does.
  setenv("LP_NUM_THREADS", kSingleThreaded, 0);
  rendererThreads = std::getenv("LP_NUM_THREADS");

  sceneOpenWindow(argc, argv);
  glutReshapeFunc(viewOnReshape);
  glutDisplayFunc(markShown);
  // The window must be mapped, and reshaped, before frames are drawn into it.
  if (!xdriver::waitUntil([] {
        glutMainLoopEvent();
        return shown;
      })) {
    std::fprintf(stderr, "bench: the window never showed\n");
    benchExit(1);
  }
}

const std::string &benchRendererThreads() { return rendererThreads; }

void benchDrawFrames(int frames) {
  for (int i = 0; i < frames; ++i) {
    sceneDisplay();
    glFinish();  // the frame counts only once the renderer has finished it
  }
}

void benchExit(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  privateDisplay.reset();
  // The GLUT connection goes with the server: leave without exit handlers that would use it.
  std::_Exit(status);
}
