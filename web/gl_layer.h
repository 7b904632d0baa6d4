#pragma once
// The GL layer's own units share this: the fixed-function state the program sets, kept on the
// processor, and the batch its drawing calls are collected into. Not part of any public
// interface; the program sees only OpenGL 1.1's calls (gl_layer_*.cpp) and GLUT's cubes.
//
// The layer offers what the program calls and no more: the matrix stacks, two lights and the
// materials lit per vertex as OpenGL 1.1 lights them, blending, the depth test, culling, lines,
// bitmaps in display lists, the depth and list attribute groups, and glutSolidCube and
// glutWireCube drawn from static buffers (gl_layer_device.cpp draws all of it with WebGL 1).
#include <GL/gl.h>

#include <vector>

namespace gl_layer {

constexpr int kLights = 2;  // GL_LIGHT0 and GL_LIGHT1, the lights the program sets
constexpr int kFront = 0;   // the materials' faces
constexpr int kBack = 1;

struct Light {
  float ambient[4] = {0, 0, 0, 1};
  float diffuse[4] = {0, 0, 0, 1};
  float specular[4] = {0, 0, 0, 1};
  float position[4] = {0, 0, 1, 0};  // in eye space, as glLightfv transformed it
  bool enabled = false;
};

struct Material {
  float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
  float diffuse[4] = {0.8f, 0.8f, 0.8f, 1};
  float specular[4] = {0, 0, 0, 1};
  float emission[4] = {0, 0, 0, 1};
  float shininess = 0;
};

// What a draw call depends on beyond its vertices: WebGL's own state and the shader's uniforms.
// Whatever changes it draws the batch collected so far first (flush()).
struct Pipeline {
  bool depthTest = false;
  GLenum depthFunc = GL_LESS;
  bool depthMask = true;
  bool blend = false;
  GLenum blendSource = GL_ONE;
  GLenum blendDestination = GL_ZERO;
  bool cullFace = false;
  float lineWidth = 1;
  int viewport[4] = {0, 0, 0, 0};
  bool lighting = false;
  bool normalize = false;
  bool twoSide = false;
  float sceneAmbient[4] = {0.2f, 0.2f, 0.2f, 1};
  Light lights[kLights];
  Material materials[2];  // kFront, kBack
};

// The kinds of batch: vertices the processor transformed (lines, triangles, bitmaps' quads in
// window pixels), or instances of a cube's static buffer.
enum class Batch { None, Lines, Triangles, Bitmaps, WireCubes, SolidCubes };

// A vertex in eye space; a bitmap's quad carries its atlas coordinates in normal[0..1].
struct Vertex {
  float position[3];
  float normal[3];
  float color[4];
};

// A cube: the modelview it was drawn with, the current colour, and its edge.
struct Instance {
  float modelview[16];
  float color[4];
  float size;
};

// The bitmaps' pixels, one byte each (0 or 255), in rows of kAtlasWidth: every bitmap of every
// display list has its own place in it.
constexpr int kAtlasWidth = 256;
struct Atlas {
  std::vector<unsigned char> texels;
  int height = 0;
  bool changed = false;  // the texture must take the texels again before it is drawn from
};

extern Pipeline pipeline;
extern Atlas atlas;

// The matrices (gl_layer_matrix.cpp), column-major.
const float *modelview();
const float *projection();
// out = m * v.
void transform(const float m[16], const float v[4], float out[4]);
// out = m * n, with m's inverse transpose: a normal into eye space.
void transformNormal(const float m[16], const float n[3], float out[3]);

// The current colour (gl_layer_vertices.cpp).
const float *currentColor();

// The raster position (gl_layer_bitmaps.cpp): window x, y, depth and clip w, and whether it is
// valid; the list base; the unpack alignment bitmaps are read with.
const float *rasterPosition();
bool rasterValid();
GLuint listBase();
GLint unpackAlignment();

// Draws what has been collected, with the pipeline it was collected under.
void flush();
// Sets `field` to `value`, drawing the batch first when that changes it.
template <class T>
void change(T &field, T value) {
  if (field == value) return;
  flush();
  field = value;
}
// Adds vertices or an instance to the batch, drawing the batch first when it is of another kind.
void addVertices(Batch kind, const Vertex *vertices, int count);
void addInstance(Batch kind, const Instance &instance);

// The cube of edge 1 about the origin (cubes.cpp), as the static buffers hold it: its faces' edges
// as lines, or its faces as triangles, each vertex with its face's outward normal.
std::vector<Vertex> cubeVertices(Batch kind);

// gl_layer_device.cpp: WebGL itself.
namespace device {
// Draws a batch with the pipeline; bitmaps in window pixels of a window of width x height.
void draw(Batch kind, const std::vector<Vertex> &vertices, const std::vector<Instance> &instances,
          const float projection[16], int width, int height);
void clear(GLbitfield mask);
}  // namespace device

}  // namespace gl_layer
