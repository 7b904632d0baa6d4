// The GL layer's matrix stacks, kept on the processor: the modelview transforms each vertex as
// it is given (or goes with a cube as its instance), the projection goes with the draw call.
#include "gl_layer.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// GL's own depths: 32 modelview matrices, 2 projections.
constexpr std::size_t kModelviewDepth = 32;
constexpr std::size_t kProjectionDepth = 2;
constexpr double kPi = 3.14159265358979323846;

struct Matrix {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct Stacks {
  std::vector<Matrix> modelview{1};
  std::vector<Matrix> projection{1};
  bool projectionMode = false;  // glMatrixMode's choice: the projection, or the modelview
};

Stacks stacks;

std::vector<Matrix> &currentStack() {
  return stacks.projectionMode ? stacks.projection : stacks.modelview;
}

// The projection goes with the draw call: what was collected under the old one is drawn first.
Matrix &changingTop() {
  if (stacks.projectionMode) gl_layer::flush();
  return currentStack().back();
}

// top = top * m, summed in double and kept in float (as emscripten's emulation did, whose
// pictures the tests' allowances were measured on).
void multiply(const double m[16]) {
  Matrix &top = changingTop();
  float out[16];
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += top.m[k * 4 + row] * m[column * 4 + k];
      out[column * 4 + row] = static_cast<float>(sum);
    }
  std::memcpy(top.m, out, sizeof out);
}

}  // namespace

const float *gl_layer::modelview() { return stacks.modelview.back().m; }
const float *gl_layer::projection() { return stacks.projection.back().m; }

void gl_layer::transform(const float m[16], const float v[4], float out[4]) {
  for (int row = 0; row < 4; ++row)
    out[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
}

void gl_layer::transformNormal(const float m[16], const float n[3], float out[3]) {
  // The inverse transpose's columns are the cross products of the matrix's, over its determinant.
  const float *a = m;
  const float *b = m + 4;
  const float *c = m + 8;
  const float bc[3] = {b[1] * c[2] - b[2] * c[1], b[2] * c[0] - b[0] * c[2],
                       b[0] * c[1] - b[1] * c[0]};
  const float ca[3] = {c[1] * a[2] - c[2] * a[1], c[2] * a[0] - c[0] * a[2],
                       c[0] * a[1] - c[1] * a[0]};
  const float ab[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                       a[0] * b[1] - a[1] * b[0]};
  const float det = a[0] * bc[0] + a[1] * bc[1] + a[2] * bc[2];
  const float scale = det != 0 ? 1 / det : 0;
  for (int row = 0; row < 3; ++row)
    out[row] = (bc[row] * n[0] + ca[row] * n[1] + ab[row] * n[2]) * scale;
}

void glMatrixMode(GLenum mode) { stacks.projectionMode = mode == GL_PROJECTION; }

void glLoadIdentity() { changingTop() = Matrix{}; }

// A full stack keeps no more and an empty one gives nothing back, as in GL.
void glPushMatrix() {
  std::vector<Matrix> &stack = currentStack();
  const std::size_t depth = stacks.projectionMode ? kProjectionDepth : kModelviewDepth;
  if (stack.size() < depth) stack.push_back(stack.back());
}

void glPopMatrix() {
  if (currentStack().size() <= 1) return;
  changingTop();
  currentStack().pop_back();
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  const double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
  multiply(m);
}

void glScalef(GLfloat x, GLfloat y, GLfloat z) {
  const double m[16] = {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1};
  multiply(m);
}

void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  double ux = x;
  double uy = y;
  double uz = z;
  const double length = std::sqrt(ux * ux + uy * uy + uz * uz);
  if (length == 0) return;
  if (length != 1) {
    const double reciprocal = 1 / length;
    ux *= reciprocal;
    uy *= reciprocal;
    uz *= reciprocal;
  }
  const double radians = angle * kPi / 180;
  const double s = std::sin(radians);
  const double c = std::cos(radians);
  const double t = 1 - c;
  const double m[16] = {ux * ux * t + c,
                        uy * ux * t + uz * s,
                        uz * ux * t - uy * s,
                        0,
                        ux * uy * t - uz * s,
                        uy * uy * t + c,
                        uz * uy * t + ux * s,
                        0,
                        ux * uz * t + uy * s,
                        uy * uz * t - ux * s,
                        uz * uz * t + c,
                        0,
                        0,
                        0,
                        0,
                        1};
  double exact[16];
  for (int i = 0; i < 16; ++i) exact[i] = m[i];
  multiply(exact);
}

void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
             GLdouble zFar) {
  if (left == right || bottom == top || zNear == zFar) return;  // GL refuses these
  // The matrix itself in float, as the emulation kept it.
  const float m[16] = {static_cast<float>(2 / (right - left)),
                       0,
                       0,
                       0,
                       0,
                       static_cast<float>(2 / (top - bottom)),
                       0,
                       0,
                       0,
                       0,
                       static_cast<float>(-2 / (zFar - zNear)),
                       0,
                       static_cast<float>(-(right + left) / (right - left)),
                       static_cast<float>(-(top + bottom) / (top - bottom)),
                       static_cast<float>(-(zFar + zNear) / (zFar - zNear)),
                       1};
  double exact[16];
  for (int i = 0; i < 16; ++i) exact[i] = m[i];
  multiply(exact);
}
