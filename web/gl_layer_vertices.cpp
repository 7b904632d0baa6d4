// The GL layer's immediate mode: glBegin to glEnd, each vertex taken into eye space by the
// modelview of the moment with the current normal and colour, and added to the batch as lines
// or triangles (a quad as two, split as GL splits it).
#include "gl_layer.h"

#include <algorithm>
#include <iterator>

namespace {

struct Primitive {
  bool open = false;  // between glBegin and glEnd
  GLenum mode = GL_LINES;
  std::vector<gl_layer::Vertex> vertices;
  std::vector<gl_layer::Vertex> joined;  // strips, loops and quads as lines and triangles
};

struct Current {
  float color[4] = {1, 1, 1, 1};
  float normal[3] = {0, 0, 1};
};

Primitive primitive;
Current current;

// The vertices the primitive's mode joins, as lines or triangles. Lines and triangles go to the
// batch as given; the others are joined in a buffer kept from frame to frame, so that a frame
// allocates nothing once it has been drawn.
void emit() {
  const std::vector<gl_layer::Vertex> &v = primitive.vertices;
  const int n = static_cast<int>(v.size());
  std::vector<gl_layer::Vertex> &out = primitive.joined;
  out.clear();
  switch (primitive.mode) {
    case GL_LINES:
      if (n >= 2) gl_layer::addVertices(gl_layer::Batch::Lines, v.data(), n / 2 * 2);
      return;
    case GL_TRIANGLES:
      if (n >= 3) gl_layer::addVertices(gl_layer::Batch::Triangles, v.data(), n / 3 * 3);
      return;
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
      for (int i = 0; i + 1 < n; ++i) {
        out.push_back(v[i]);
        out.push_back(v[i + 1]);
      }
      if (primitive.mode == GL_LINE_LOOP && n > 1) {
        out.push_back(v[n - 1]);
        out.push_back(v[0]);
      }
      if (!out.empty())
        gl_layer::addVertices(gl_layer::Batch::Lines, out.data(), static_cast<int>(out.size()));
      return;
    case GL_QUADS: {
      constexpr int kSplit[6] = {0, 1, 2, 0, 2, 3};
      for (int i = 0; i + 3 < n; i += 4)
        std::transform(std::begin(kSplit), std::end(kSplit), std::back_inserter(out),
                       [i](int corner) { return primitive.vertices[i + corner]; });
      if (!out.empty())
        gl_layer::addVertices(gl_layer::Batch::Triangles, out.data(), static_cast<int>(out.size()));
      return;
    }
    default: return;  // the other modes are not offered: they draw nothing
  }
}

}  // namespace

const float *gl_layer::currentColor() { return current.color; }

void glBegin(GLenum mode) {
  if (primitive.open) return;
  primitive.open = true;
  primitive.mode = mode;
  primitive.vertices.clear();
}

void glEnd() {
  if (!primitive.open) return;
  primitive.open = false;
  emit();
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  if (!primitive.open) return;
  const float object[4] = {x, y, z, 1};
  float eye[4];
  gl_layer::transform(gl_layer::modelview(), object, eye);
  gl_layer::Vertex vertex{};
  for (int i = 0; i < 3; ++i) vertex.position[i] = eye[i] / eye[3];
  gl_layer::transformNormal(gl_layer::modelview(), current.normal, vertex.normal);
  for (int i = 0; i < 4; ++i) vertex.color[i] = current.color[i];
  primitive.vertices.push_back(vertex);
}

void glNormal3f(GLfloat nx, GLfloat ny, GLfloat nz) {
  current.normal[0] = nx;
  current.normal[1] = ny;
  current.normal[2] = nz;
}

void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
  current.color[0] = red;
  current.color[1] = green;
  current.color[2] = blue;
  current.color[3] = alpha;
}

void glColor4fv(const GLfloat *v) {
  if (v) glColor4f(v[0], v[1], v[2], v[3]);
}
