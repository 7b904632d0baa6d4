// The scene's state, its frame and its keys.
#include "scene.h"
#include "scene_state.h"

#include <viewer/viewer.h>

#include <limits>

namespace scene_detail {
int32_t cubeCount = kInitialCubeCount;
int gridShown = 0;
}  // namespace scene_detail

using scene_detail::cubeCount;
using scene_detail::gridShown;

namespace {

constexpr unsigned char kToggleGridKey = ' ';
constexpr unsigned char kMoreCubesKey = '+';
constexpr unsigned char kFewerCubesKey = '-';
constexpr int32_t kMinCubeCount = 1;
constexpr int32_t kMaxCubeCount = std::numeric_limits<int32_t>::max();

}  // namespace

int32_t sceneCubeCount() { return cubeCount; }

int sceneGridShown() { return gridShown; }

void sceneDisplay() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glPushMatrix();
  // The pointer's pan, turns and zoom act outside the key rotation.
  viewApplyPointerTransform();
  viewApplyKeyRotation();
  glEnable(GL_DEPTH_TEST);
  sceneDrawCubes(cubeCount);
  sceneDrawAxes();
  glDisable(GL_DEPTH_TEST);
  glPopMatrix();
  glFlush();
  glutSwapBuffers();
}

int sceneKey(unsigned char key) {
  switch (key) {
    case kToggleGridKey: gridShown = 1 - gridShown; return 1;
    case kMoreCubesKey:
      if (cubeCount < kMaxCubeCount) ++cubeCount;  // stays at the largest count, no overflow
      return 1;
    case kFewerCubesKey:
      if (cubeCount > kMinCubeCount) --cubeCount;
      return 1;  // redraws even at the smallest count
    default: return 0;
  }
}

void sceneKeyboard(unsigned char key, int x, int y) {
  if (viewKey(key, x, y) || sceneKey(key)) glutPostRedisplay();
}
