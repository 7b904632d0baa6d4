// GLUT's cubes, which emscripten's GLUT lacks: each call adds an instance, the modelview of the
// moment with the current colour and the size, to the GL layer's batch, which draws every cube
// of a ring from one static buffer made once (gl_layer_device.cpp).
#include "gl_layer.h"

#include <GL/glut.h>

#include <cstring>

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

void addCube(gl_layer::Batch kind, GLdouble size) {
  gl_layer::Instance instance{};
  std::memcpy(instance.modelview, gl_layer::modelview(), sizeof instance.modelview);
  std::memcpy(instance.color, gl_layer::currentColor(), sizeof instance.color);
  instance.size = static_cast<float>(size);
  gl_layer::addInstance(kind, instance);
}

}  // namespace

// Each face's outline as the four lines of its loop, or its quad as two triangles split as GL
// splits a quad.
std::vector<gl_layer::Vertex> gl_layer::cubeVertices(Batch kind) {
  std::vector<Vertex> out;
  const bool solid = kind == Batch::SolidCubes;
  for (const Face &face : kFaces) {
    const std::initializer_list<int> solidCorners = {0, 1, 2, 0, 2, 3};
    const std::initializer_list<int> wireCorners = {0, 1, 1, 2, 2, 3, 3, 0};
    for (int corner : solid ? solidCorners : wireCorners) {
      Vertex v{};
      // The corners of edge 1: the shader scales them by the cube's edge, exactly so at the
      // program's edge of 1 whatever order it multiplies in.
      for (int i = 0; i < 3; ++i) v.position[i] = face.corners[corner][i] / 2;
      std::memcpy(v.normal, face.normal, sizeof v.normal);
      v.color[3] = 1;
      out.push_back(v);
    }
  }
  return out;
}

void glutSolidCube(GLdouble size) { addCube(gl_layer::Batch::SolidCubes, size); }

void glutWireCube(GLdouble size) { addCube(gl_layer::Batch::WireCubes, size); }
