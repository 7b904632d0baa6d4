// ncubes: a ring of cubes to turn, zoom and pan with the mouse and the keyboard.
#include "scene.h"

#include <viewer/viewer.h>

namespace {

constexpr int kWindowWidth = 300;
constexpr int kWindowHeight = 200;
constexpr int kWindowX = 50;
constexpr int kWindowY = 50;
constexpr float kBoxHalfSize = 4.0f;  // the square window shows x and y from -4 to 4
constexpr float kBoxHalfDepth = 50.0f;
constexpr float kPanFactor = 1.0f;  // the picture follows the pointer exactly

}  // namespace

int main(int argc, char **argv) {
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(kWindowWidth, kWindowHeight);
  glutInitWindowPosition(kWindowX, kWindowY);
  glutCreateWindow("n cubes");

  sceneSetupRendering();
  quitMenuCreate();
  viewSetBaseBox(-kBoxHalfSize, kBoxHalfSize, -kBoxHalfSize, kBoxHalfSize, -kBoxHalfDepth,
                 kBoxHalfDepth);
  viewSetPanFactor(kPanFactor);

  glutReshapeFunc(viewOnReshape);
  glutKeyboardFunc(sceneKeyboard);
  glutSpecialFunc(viewOnSpecial);
  glutMotionFunc(viewOnMotion);
  glutMouseFunc(viewOnMouse);
  glutDisplayFunc(sceneDisplay);
  glutMainLoop();
  return 0;
}
