// teapot: one lit teapot to turn, zoom and pan, and nothing but the viewer toolkit.
#include <viewer/viewer.h>

namespace {

constexpr int kWindowSize = 300;
constexpr float kBoxHalfSize = 1.5f;  // the teapot is about 2 units wide at size 1
constexpr float kBoxHalfDepth = 10.0f;
constexpr double kTeapotSize = 1.0;
constexpr float kLightPosition[4] = {1.0f, 1.0f, 2.0f, 0.0f};  // directional, over the shoulder
constexpr float kTiltX = 20.0f;                                // first view: a little from above
constexpr float kTurnY = 30.0f;                                // and from the spout's side

// GLUT display callback: the teapot under the toolkit's view, with its name above it.
void display() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glPushMatrix();
  viewApplyPointerTransform();
  viewApplyKeyRotation();
  glEnable(GL_LIGHTING);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, colorYellow());
  glutSolidTeapot(kTeapotSize);
  glDisable(GL_LIGHTING);
  glColor4fv(colorCyan());
  labelAnchor(0.0f, 1.0f, 0.0f);
  labelPrintf("teapot");
  glPopMatrix();
  glutSwapBuffers();
}

// GLUT keyboard callback: the toolkit's keys are the only ones.
void keyboard(unsigned char key, int x, int y) {
  if (viewKey(key, x, y)) glutPostRedisplay();
}

}  // namespace

int main(int argc, char **argv) {
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(kWindowSize, kWindowSize);
  glutCreateWindow("teapot");

  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHT0);
  glLightfv(GL_LIGHT0, GL_POSITION, kLightPosition);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, colorWhite());
  quitMenuCreate();
  viewSetBaseBox(-kBoxHalfSize, kBoxHalfSize, -kBoxHalfSize, kBoxHalfSize, -kBoxHalfDepth,
                 kBoxHalfDepth);
  viewSetKeyAngles(kTiltX, kTurnY, 0.0f);

  glutReshapeFunc(viewOnReshape);
  glutKeyboardFunc(keyboard);
  glutSpecialFunc(viewOnSpecial);
  glutKeyboardUpFunc(viewOnKeyUp);
  glutMotionFunc(viewOnMotion);
  glutMouseFunc(viewOnMouse);
  glutDisplayFunc(display);
  glutMainLoop();
  return 0;
}
