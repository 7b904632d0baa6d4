// The GL layer's switches and the state a draw call depends on: the depth test, blending,
// culling, lines, the viewport and clearing, the attribute stack of the depth buffer's group and
// the list base, and the queries the program makes.
#include "gl_layer.h"
#include "gl_layer_webgl.h"

#include <cmath>

using gl_layer::change;
using gl_layer::pipeline;

namespace {

constexpr int kAttribStackDepth = 16;  // GL's own minimum

struct Attribs {
  GLbitfield mask = 0;
  bool depthTest = false;
  GLenum depthFunc = GL_LESS;
  bool depthMask = true;
  GLuint listBase = 0;
};

struct AttribStack {
  Attribs saved[kAttribStackDepth];
  int depth = 0;
};

AttribStack attribStack;

// The switch a capability names, or null for one the layer keeps nothing for (the alpha test,
// whose function stays GL_ALWAYS, and automatic normals, which only evaluators make).
bool *capability(GLenum cap) {
  switch (cap) {
    case GL_DEPTH_TEST: return &pipeline.depthTest;
    case GL_BLEND: return &pipeline.blend;
    case GL_CULL_FACE: return &pipeline.cullFace;
    case GL_LIGHTING: return &pipeline.lighting;
    case GL_NORMALIZE: return &pipeline.normalize;
    case GL_LIGHT0: return &pipeline.lights[0].enabled;
    case GL_LIGHT1: return &pipeline.lights[1].enabled;
    default: return nullptr;
  }
}

void setCapability(GLenum cap, bool on) {
  if (bool *field = capability(cap)) change(*field, on);
}

}  // namespace

void glEnable(GLenum cap) { setCapability(cap, true); }
void glDisable(GLenum cap) { setCapability(cap, false); }

void glDepthFunc(GLenum func) { change(pipeline.depthFunc, func); }
void glDepthMask(GLboolean flag) { change(pipeline.depthMask, flag != GL_FALSE); }

void glBlendFunc(GLenum sfactor, GLenum dfactor) {
  if (pipeline.blendSource == sfactor && pipeline.blendDestination == dfactor) return;
  gl_layer::flush();
  pipeline.blendSource = sfactor;
  pipeline.blendDestination = dfactor;
}

void glLineWidth(GLfloat width) {
  if (width > 0) change(pipeline.lineWidth, width);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  const int viewport[4] = {x, y, width, height};
  bool same = true;
  for (int i = 0; i < 4; ++i) same = same && pipeline.viewport[i] == viewport[i];
  if (same) return;
  gl_layer::flush();
  for (int i = 0; i < 4; ++i) pipeline.viewport[i] = viewport[i];
}

void glClear(GLbitfield mask) {
  gl_layer::flush();
  gl_layer::device::clear(mask);
}

// The groups kept: the depth buffer's (the test, its function, the write mask) and the list
// base; the other bits of the mask keep nothing.
void glPushAttrib(GLbitfield mask) {
  if (attribStack.depth == kAttribStackDepth) return;  // a full stack keeps no more, as in GL
  Attribs &saved = attribStack.saved[attribStack.depth++];
  saved.mask = mask;
  saved.depthTest = pipeline.depthTest;
  saved.depthFunc = pipeline.depthFunc;
  saved.depthMask = pipeline.depthMask;
  saved.listBase = gl_layer::listBase();
}

void glPopAttrib() {
  if (attribStack.depth == 0) return;
  const Attribs &saved = attribStack.saved[--attribStack.depth];
  if (saved.mask & GL_DEPTH_BUFFER_BIT) {
    change(pipeline.depthTest, saved.depthTest);
    change(pipeline.depthFunc, saved.depthFunc);
    change(pipeline.depthMask, saved.depthMask);
  }
  if (saved.mask & GL_LIST_BIT) glListBase(saved.listBase);
}

// The matrices and the raster position are the layer's; what else is asked, WebGL answers.
void glGetFloatv(GLenum pname, GLfloat *params) {
  if (!params) return;
  const float *matrix = pname == GL_MODELVIEW_MATRIX    ? gl_layer::modelview()
                        : pname == GL_PROJECTION_MATRIX ? gl_layer::projection()
                                                        : nullptr;
  if (matrix) {
    for (int i = 0; i < 16; ++i) params[i] = matrix[i];
  } else if (pname == GL_CURRENT_RASTER_POSITION) {
    for (int i = 0; i < 4; ++i) params[i] = gl_layer::rasterPosition()[i];
  } else if (pname == GL_CURRENT_RASTER_POSITION_VALID) {
    params[0] = gl_layer::rasterValid() ? 1.0f : 0.0f;
  } else {
    emscripten_glGetFloatv(pname, params);
  }
}

void glGetIntegerv(GLenum pname, GLint *params) {
  if (!params) return;
  if (pname == GL_CURRENT_RASTER_POSITION) {
    for (int i = 0; i < 4; ++i)
      params[i] = static_cast<GLint>(std::lround(gl_layer::rasterPosition()[i]));
  } else if (pname == GL_CURRENT_RASTER_POSITION_VALID) {
    params[0] = gl_layer::rasterValid() ? 1 : 0;
  } else if (pname == GL_UNPACK_ALIGNMENT) {
    params[0] = gl_layer::unpackAlignment();
  } else {
    emscripten_glGetIntegerv(pname, params);
  }
}
