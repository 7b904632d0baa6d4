// The GL layer's lights and materials: what glLightfv, glLightModeli and glMaterialfv set, lit
// per vertex as OpenGL 1.1 lights (the shader in gl_layer_device.cpp). A light's position is
// taken into eye space by the modelview it is given under, as in GL.
#include "gl_layer.h"

using gl_layer::pipeline;

namespace {

// Sets four floats, drawing the batch first when they change.
void set4(float field[4], const GLfloat *value) {
  bool same = true;
  for (int i = 0; i < 4; ++i) same = same && field[i] == value[i];
  if (same) return;
  gl_layer::flush();
  for (int i = 0; i < 4; ++i) field[i] = value[i];
}

}  // namespace

void glLightfv(GLenum light, GLenum pname, const GLfloat *params) {
  const int index = static_cast<int>(light) - GL_LIGHT0;
  if (!params || index < 0 || index >= gl_layer::kLights) return;
  gl_layer::Light &l = pipeline.lights[index];
  switch (pname) {
    case GL_AMBIENT: set4(l.ambient, params); break;
    case GL_DIFFUSE: set4(l.diffuse, params); break;
    case GL_SPECULAR: set4(l.specular, params); break;
    case GL_POSITION: {
      float eye[4];
      gl_layer::transform(gl_layer::modelview(), params, eye);
      set4(l.position, eye);
      break;
    }
    default: break;  // spot lights and attenuation are not offered: GL's defaults stand
  }
}

void glLightModeli(GLenum pname, GLint param) {
  if (pname == GL_LIGHT_MODEL_TWO_SIDE) gl_layer::change(pipeline.twoSide, param != 0);
}

void glMaterialfv(GLenum face, GLenum pname, const GLfloat *params) {
  if (!params) return;
  for (int side : {gl_layer::kFront, gl_layer::kBack}) {
    if (face != GL_FRONT_AND_BACK && face != (side == gl_layer::kFront ? GL_FRONT : GL_BACK))
      continue;
    gl_layer::Material &m = pipeline.materials[side];
    switch (pname) {
      case GL_AMBIENT: set4(m.ambient, params); break;
      case GL_DIFFUSE: set4(m.diffuse, params); break;
      case GL_AMBIENT_AND_DIFFUSE:
        set4(m.ambient, params);
        set4(m.diffuse, params);
        break;
      case GL_SPECULAR: set4(m.specular, params); break;
      case GL_EMISSION: set4(m.emission, params); break;
      case GL_SHININESS: gl_layer::change(m.shininess, params[0]); break;
      default: break;
    }
  }
}
