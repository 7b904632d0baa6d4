// The OpenGL 1.1 calls that emscripten's fixed-function emulation lacks and the toolkit uses:
// the raster position and its queries, bitmaps, display lists of bitmaps, the attribute stack
// of the depth test and the list base, and the integer light model.
//
// WebGL 1 cannot read the depth buffer back nor draw pixels at a depth, so a bitmap is drawn
// as one small quad per set pixel at the raster position's depth: depth-tested as a bitmap's
// fragments are, a label stays hidden behind a cube in front of it. It takes the current colour,
// which is the colour the raster position latched as long as no colour is set between the two
// (the toolkit's labels set none).
#include "web_layer.h"

#include <emscripten.h>

#include <cmath>
#include <cstdint>
#include <vector>

using web_detail::window;

namespace {

constexpr int kAttribStackDepth = 16;  // GL's own minimum

struct Raster {
  int valid = 1;
  float position[4] = {0, 0, 0, 1};  // window x, y, depth, clip w
};

struct Bitmap {
  int width = 0, height = 0;
  float xorig = 0, yorig = 0, xmove = 0, ymove = 0;
  std::vector<std::uint8_t> rows;  // packed as read, rowBytes each
  int rowBytes = 0;
};

struct Attribs {
  GLbitfield mask = 0;
  GLboolean depthTest = GL_FALSE;
  GLint depthFunc = GL_LESS;
  GLboolean depthMask = GL_TRUE;
  GLuint listBase = 0;
};

struct Graphics {
  Raster raster;
  std::vector<std::vector<Bitmap>> lists{1};  // list 0 is no list
  GLuint compiling = 0;                       // the list glNewList opened, 0 when none
  bool executeWhileCompiling = false;
  GLuint listBase = 0;
  Attribs attribs[kAttribStackDepth];
  int attribDepth = 0;
};

Graphics gfx;

// out = m * v for a column-major 4 x 4 matrix.
void transform(const float m[16], const float v[4], float out[4]) {
  for (int row = 0; row < 4; ++row)
    out[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
}

// Draws the bitmap's set pixels at the raster position, then moves the raster position on.
void drawBitmap(const Bitmap &bitmap) {
  if (!gfx.raster.valid) return;
  const float depth = gfx.raster.position[2];
  const float left = std::floor(gfx.raster.position[0] - bitmap.xorig);
  const float bottom = std::floor(gfx.raster.position[1] - bitmap.yorig);
  if (!bitmap.rows.empty()) {
    const GLenum mode = webMatrixMode();
    // The program's window pixels, with depth from 0 at z = 0 to 1 at z = -1.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, window.width, 0, window.height, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_QUADS);
    for (int row = 0; row < bitmap.height; ++row) {
      for (int column = 0; column < bitmap.width; ++column) {
        const std::uint8_t byte = bitmap.rows[row * bitmap.rowBytes + column / 8];
        if (!(byte & (0x80 >> (column % 8)))) continue;
        const float x = left + static_cast<float>(column);
        const float y = bottom + static_cast<float>(row);
        glVertex3f(x, y, -depth);
        glVertex3f(x + 1, y, -depth);
        glVertex3f(x + 1, y + 1, -depth);
        glVertex3f(x, y + 1, -depth);
      }
    }
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(mode);
  }
  gfx.raster.position[0] += bitmap.xmove;
  gfx.raster.position[1] += bitmap.ymove;
}

void callList(GLuint list) {
  if (list == 0 || list >= gfx.lists.size()) return;  // an unknown list draws nothing
  for (const Bitmap &bitmap : gfx.lists[list]) drawBitmap(bitmap);
}

}  // namespace

void glLightModeli(GLenum pname, GLint param) { glLightModelf(pname, static_cast<GLfloat>(param)); }

void glRasterPos4f(GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
  float modelview[16];
  float projection[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  const float object[4] = {x, y, z, w};
  float eye[4];
  float clip[4];
  transform(modelview, object, eye);
  transform(projection, eye, clip);
  const float cw = clip[3];
  // Outside the view volume (or at w 0, nowhere) the raster position is invalid.
  gfx.raster.valid =
      cw > 0 && std::fabs(clip[0]) <= cw && std::fabs(clip[1]) <= cw && std::fabs(clip[2]) <= cw;
  if (!gfx.raster.valid) return;
  gfx.raster.position[0] = (clip[0] / cw + 1) / 2 * static_cast<float>(window.width);
  gfx.raster.position[1] = (clip[1] / cw + 1) / 2 * static_cast<float>(window.height);
  gfx.raster.position[2] = (clip[2] / cw + 1) / 2;
  gfx.raster.position[3] = cw;
}

void glBitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove,
              GLfloat ymove, const GLubyte *bits) {
  Bitmap bitmap;
  bitmap.width = width > 0 ? width : 0;
  bitmap.height = height > 0 ? height : 0;
  bitmap.xorig = xorig;
  bitmap.yorig = yorig;
  bitmap.xmove = xmove;
  bitmap.ymove = ymove;
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  if (alignment < 1) alignment = 1;
  bitmap.rowBytes = (bitmap.width + 7) / 8;
  bitmap.rowBytes = (bitmap.rowBytes + alignment - 1) / alignment * alignment;
  if (bits && bitmap.width > 0 && bitmap.height > 0)
    bitmap.rows.assign(bits, bits + static_cast<size_t>(bitmap.rowBytes) * bitmap.height);
  if (gfx.compiling) {
    gfx.lists[gfx.compiling].push_back(bitmap);
    if (!gfx.executeWhileCompiling) return;
  }
  drawBitmap(bitmap);
}

GLuint glGenLists(GLsizei range) {
  if (range <= 0) return 0;
  const auto first = static_cast<GLuint>(gfx.lists.size());
  gfx.lists.resize(gfx.lists.size() + static_cast<size_t>(range));
  return first;
}

// Only bitmaps are recorded; any other call inside a list is carried out at once.
void glNewList(GLuint list, GLenum mode) {
  if (list == 0 || list >= gfx.lists.size() || gfx.compiling) return;
  gfx.compiling = list;
  gfx.executeWhileCompiling = mode == GL_COMPILE_AND_EXECUTE;
  gfx.lists[list].clear();
}

void glEndList() { gfx.compiling = 0; }

void glListBase(GLuint base) { gfx.listBase = base; }

void glCallLists(GLsizei n, GLenum type, const GLvoid *lists) {
  if (!lists) return;
  for (GLsizei i = 0; i < n; ++i) {
    GLuint offset = 0;
    switch (type) {
      case GL_UNSIGNED_BYTE: offset = static_cast<const GLubyte *>(lists)[i]; break;
      case GL_BYTE: offset = static_cast<GLuint>(static_cast<const GLbyte *>(lists)[i]); break;
      case GL_UNSIGNED_SHORT: offset = static_cast<const GLushort *>(lists)[i]; break;
      case GL_SHORT: offset = static_cast<GLuint>(static_cast<const GLshort *>(lists)[i]); break;
      case GL_UNSIGNED_INT: offset = static_cast<const GLuint *>(lists)[i]; break;
      case GL_INT: offset = static_cast<GLuint>(static_cast<const GLint *>(lists)[i]); break;
      default: return;  // a type GL does not name
    }
    callList(gfx.listBase + offset);
  }
}

// The groups kept: the depth buffer's (the test, its function, the write mask) and the list
// base; the other bits of the mask keep nothing.
void glPushAttrib(GLbitfield mask) {
  if (gfx.attribDepth == kAttribStackDepth) return;  // a full stack keeps no more, as in GL
  Attribs &saved = gfx.attribs[gfx.attribDepth++];
  saved.mask = mask;
  saved.depthTest = glIsEnabled(GL_DEPTH_TEST);
  glGetIntegerv(GL_DEPTH_FUNC, &saved.depthFunc);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &saved.depthMask);
  saved.listBase = gfx.listBase;
}

void glPopAttrib() {
  if (gfx.attribDepth == 0) return;
  const Attribs &saved = gfx.attribs[--gfx.attribDepth];
  if (saved.mask & GL_DEPTH_BUFFER_BIT) {
    if (saved.depthTest) {
      glEnable(GL_DEPTH_TEST);
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    glDepthFunc(static_cast<GLenum>(saved.depthFunc));
    glDepthMask(saved.depthMask);
  }
  if (saved.mask & GL_LIST_BIT) gfx.listBase = saved.listBase;
}

// glGetFloatv and glGetIntegerv ask here first (library.js): the raster position and its
// validity are kept here, not in WebGL. Returns 1 when `pname` was one of them.
extern "C" EMSCRIPTEN_KEEPALIVE int webRasterQuery(GLenum pname, int asFloat, void *out) {
  if (pname == GL_CURRENT_RASTER_POSITION) {
    for (int i = 0; i < 4; ++i) {
      if (asFloat) {
        static_cast<GLfloat *>(out)[i] = gfx.raster.position[i];
      } else {
        static_cast<GLint *>(out)[i] = static_cast<GLint>(std::lround(gfx.raster.position[i]));
      }
    }
    return 1;
  }
  if (pname == GL_CURRENT_RASTER_POSITION_VALID) {
    if (asFloat) {
      *static_cast<GLfloat *>(out) = static_cast<GLfloat>(gfx.raster.valid);
    } else {
      *static_cast<GLint *>(out) = gfx.raster.valid;
    }
    return 1;
  }
  return 0;
}
