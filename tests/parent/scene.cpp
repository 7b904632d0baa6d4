// The parent project's own scene: a wire cube under the toolkit's view.
#include "scene.h"

#include <viewer/viewer.h>

void spinnerDisplay() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glPushMatrix();
  viewApplyPointerTransform();
  viewApplyKeyRotation();
  glColor4fv(colorYellow());
  glutWireCube(2.0);
  glPopMatrix();
  glutSwapBuffers();
}
