// ncubes: a ring of cubes to turn, zoom and pan with the mouse and the keyboard.
#include "scene.h"

#include <viewer/viewer.h>

int main(int argc, char **argv) {
  sceneOpenWindow(&argc, argv);
  sceneRegisterCallbacks();
  // No idle, timer or passive-motion callback: the picture is redrawn only when an event asks.
  glutMainLoop();
  return 0;
}
