// The smallest GLUT program with the viewer's window: it opens the same window and each frame
// only clears and swaps. Start-up times are measured against it. The clear colour is grey so
// that a driver watching the screen can tell its first frame from an empty window.
#include <GL/glut.h>

namespace {

constexpr float kGrey = 0.5f;

void display() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glutSwapBuffers();
}

}  // namespace

int main(int argc, char **argv) {
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(300, 200);
  glutInitWindowPosition(50, 50);
  glutCreateWindow("n cubes");
  glClearColor(kGrey, kGrey, kGrey, 1.0f);
  glutDisplayFunc(display);
  glutMainLoop();
  return 0;
}
