// The program's start-up: GLUT, its one window, the render state, the menu, the view's base box
// and the callbacks.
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

void sceneOpenWindow(int *argc, char **argv) {
  glutInit(argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(kWindowWidth, kWindowHeight);
  glutInitWindowPosition(kWindowX, kWindowY);
  glutCreateWindow("n cubes");
  sceneSetWindowClass("ncubes");  // the name of the program's desktop entry

  sceneSetupRendering();
  quitMenuCreate();
  viewSetBaseBox(-kBoxHalfSize, kBoxHalfSize, -kBoxHalfSize, kBoxHalfSize, -kBoxHalfDepth,
                 kBoxHalfDepth);
  viewSetPanFactor(kPanFactor);
}

void sceneRegisterCallbacks() {
  glutReshapeFunc(viewOnReshape);
  glutKeyboardFunc(sceneKeyboard);
  glutSpecialFunc(viewOnSpecial);
  glutKeyboardUpFunc(viewOnKeyUp);
  glutMotionFunc(viewOnMotion);
  glutMouseFunc(viewOnMouse);
  glutDisplayFunc(sceneDisplay);
}
