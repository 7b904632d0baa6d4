// spinner: the parent project's program, a cube to turn with the toolkit's controls.
#include <viewer/viewer.h>

#include "scene.h"

namespace {

void keyboard(unsigned char key, int x, int y) {
  if (viewKey(key, x, y)) glutPostRedisplay();
}

}  // namespace

int main(int argc, char **argv) {
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(200, 200);
  glutCreateWindow("spinner");
  quitMenuCreate();
  viewSetBaseBox(-2, 2, -2, 2, -10, 10);
  glutReshapeFunc(viewOnReshape);
  glutKeyboardFunc(keyboard);
  glutMotionFunc(viewOnMotion);
  glutMouseFunc(viewOnMouse);
  glutDisplayFunc(spinnerDisplay);
  glutMainLoop();
}
