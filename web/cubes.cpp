// GLUT's cubes, which emscripten's GLUT lacks: six faces, each vertex given its face's normal,
// since the browser's fixed-function emulation carries no normal from one vertex to the next.
#include <GL/glut.h>

namespace {

// The faces of the cube from -1 to 1: the outward normal, then the corners counter-clockwise
// seen from outside (the front faces OpenGL's default keeps when culling).
struct Face {
  float normal[3];
  float corners[4][3];
};

constexpr Face kFaces[6] = {
    {{1, 0, 0}, {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}},
    {{-1, 0, 0}, {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}},
    {{0, 1, 0}, {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}}},
    {{0, -1, 0}, {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}},
    {{0, 0, 1}, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}},
    {{0, 0, -1}, {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}},
};

// One face's corners, each with the face's normal, for a cube of edge 2 * half.
void drawFace(const Face &face, float half) {
  for (const float *corner : face.corners) {
    glNormal3f(face.normal[0], face.normal[1], face.normal[2]);
    glVertex3f(corner[0] * half, corner[1] * half, corner[2] * half);
  }
}

}  // namespace

void glutSolidCube(GLdouble size) {
  const auto half = static_cast<float>(size / 2);
  for (const Face &face : kFaces) {
    glBegin(GL_QUADS);
    drawFace(face, half);
    glEnd();
  }
}

void glutWireCube(GLdouble size) {
  const auto half = static_cast<float>(size / 2);
  for (const Face &face : kFaces) {
    glBegin(GL_LINE_LOOP);
    drawFace(face, half);
    glEnd();
  }
}
