// ncubes: a ring of cubes to turn, zoom and pan with the mouse and the keyboard.
#include "scene.h"

#include <viewer/viewer.h>

int main(int argc, char **argv) {
  const SceneRequest request = sceneCommandLineRequest(argc, argv);
  if (request != RequestRun) return sceneAnswerRequest(request, stdout);
  sceneOpenWindow(&argc, argv);
  sceneRegisterCallbacks();
  // No idle, timer or passive-motion callback: the picture is redrawn only when an event asks.
  glutMainLoop();
  return 0;
}
