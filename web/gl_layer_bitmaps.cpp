// The GL layer's raster position, bitmaps and display lists. A display list keeps the bitmaps
// compiled into it (the only calls the program puts in one; any other is carried out at once),
// each with its pixels in the atlas; a bitmap draws as one quad in window pixels at the raster
// position's depth, textured from the atlas and depth-tested as a bitmap's fragments are, so
// that a label behind a cube stays hidden. A label's glCallLists adds one quad a character to
// the batch, which then draws the label in one call. The quad takes the colour the raster
// position latched (the current colour then: the program sets it with lighting off).
#include "gl_layer.h"
#include "web_layer.h"

#include <cmath>
#include <cstdint>

using web_detail::window;

namespace gl_layer {
Atlas atlas;
}

using gl_layer::atlas;

namespace {

constexpr int kAtlasGap = 1;  // texels between two bitmaps

// A bitmap: its size, origin and move, and where its pixels are in the atlas.
struct Bitmap {
  int width = 0, height = 0;
  float xorig = 0, yorig = 0, xmove = 0, ymove = 0;
  int atlasX = 0, atlasY = 0;
};

struct Raster {
  bool valid = true;
  float position[4] = {0, 0, 0, 1};  // window x, y, depth, clip w
  float color[4] = {1, 1, 1, 1};
};

// Where the next bitmap goes in the atlas: along a shelf of rows as high as its highest bitmap.
struct Packer {
  int x = 0, y = 0, shelfHeight = 0;
};

struct Lists {
  std::vector<std::vector<Bitmap>> lists{1};  // list 0 is no list
  GLuint compiling = 0;                       // the list glNewList opened, 0 when none
  bool executeWhileCompiling = false;
  GLuint base = 0;
  GLint unpackAlignment = 4;
};

Raster raster;
Packer packer;
Lists lists;

// Gives the bitmap its place in the atlas and copies its pixels there; false when it cannot
// have one (wider than the atlas).
bool place(Bitmap &bitmap, const GLubyte *bits, int rowBytes) {
  if (bitmap.width > gl_layer::kAtlasWidth) return false;
  if (packer.x + bitmap.width > gl_layer::kAtlasWidth) {
    packer.x = 0;
    packer.y += packer.shelfHeight + kAtlasGap;
    packer.shelfHeight = 0;
  }
  bitmap.atlasX = packer.x;
  bitmap.atlasY = packer.y;
  packer.x += bitmap.width + kAtlasGap;
  if (bitmap.height > packer.shelfHeight) packer.shelfHeight = bitmap.height;
  // The texture's height stays a power of two.
  int height = atlas.height > 0 ? atlas.height : 16;
  while (height < packer.y + bitmap.height) height *= 2;
  if (height != atlas.height) {
    gl_layer::flush();  // the quads collected so far point into the texture as high as it was
    atlas.texels.resize(static_cast<std::size_t>(gl_layer::kAtlasWidth) * height);
    atlas.height = height;
  }
  for (int row = 0; row < bitmap.height; ++row)
    for (int column = 0; column < bitmap.width; ++column) {
      const std::uint8_t byte = bits[row * rowBytes + column / 8];
      const bool set = byte & (0x80 >> (column % 8));
      atlas.texels[static_cast<std::size_t>(bitmap.atlasY + row) * gl_layer::kAtlasWidth +
                   bitmap.atlasX + column] = set ? 255 : 0;
    }
  atlas.changed = true;
  return true;
}

// Adds the bitmap's quad at the raster position to the batch, then moves the raster position on.
void drawBitmap(const Bitmap &bitmap) {
  if (!raster.valid) return;
  if (bitmap.width > 0 && bitmap.height > 0) {
    const float left = std::floor(raster.position[0] - bitmap.xorig);
    const float bottom = std::floor(raster.position[1] - bitmap.yorig);
    const float right = left + static_cast<float>(bitmap.width);
    const float top = bottom + static_cast<float>(bitmap.height);
    const float u0 = static_cast<float>(bitmap.atlasX) / gl_layer::kAtlasWidth;
    const float u1 = static_cast<float>(bitmap.atlasX + bitmap.width) / gl_layer::kAtlasWidth;
    const float v0 = static_cast<float>(bitmap.atlasY) / static_cast<float>(atlas.height);
    const float v1 =
        static_cast<float>(bitmap.atlasY + bitmap.height) / static_cast<float>(atlas.height);
    const float z = -raster.position[2];  // the bitmaps' projection maps -z to depth z
    const float corners[4][4] = {
        {left, bottom, u0, v0}, {right, bottom, u1, v0}, {right, top, u1, v1}, {left, top, u0, v1}};
    gl_layer::Vertex quad[6];
    int i = 0;
    for (int corner : {0, 1, 2, 0, 2, 3}) {
      gl_layer::Vertex &v = quad[i++];
      v.position[0] = corners[corner][0];
      v.position[1] = corners[corner][1];
      v.position[2] = z;
      v.normal[0] = corners[corner][2];
      v.normal[1] = corners[corner][3];
      v.normal[2] = 0;
      for (int c = 0; c < 4; ++c) v.color[c] = raster.color[c];
    }
    gl_layer::addVertices(gl_layer::Batch::Bitmaps, quad, 6);
  }
  raster.position[0] += bitmap.xmove;
  raster.position[1] += bitmap.ymove;
}

void callList(GLuint list) {
  if (list == 0 || list >= lists.lists.size()) return;  // an unknown list draws nothing
  for (const Bitmap &bitmap : lists.lists[list]) drawBitmap(bitmap);
}

}  // namespace

const float *gl_layer::rasterPosition() { return raster.position; }
bool gl_layer::rasterValid() { return raster.valid; }
GLuint gl_layer::listBase() { return lists.base; }
GLint gl_layer::unpackAlignment() { return lists.unpackAlignment; }

void glPixelStorei(GLenum pname, GLint param) {
  if (pname == GL_UNPACK_ALIGNMENT && (param == 1 || param == 2 || param == 4 || param == 8))
    lists.unpackAlignment = param;
}

// The raster position in the program's window pixels (the CSS pixels it sees), as the
// viewport it set maps them.
void glRasterPos4f(GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
  const float object[4] = {x, y, z, w};
  float eye[4];
  float clip[4];
  gl_layer::transform(gl_layer::modelview(), object, eye);
  gl_layer::transform(gl_layer::projection(), eye, clip);
  const float cw = clip[3];
  // Outside the view volume (or at w 0, nowhere) the raster position is invalid.
  raster.valid =
      cw > 0 && std::fabs(clip[0]) <= cw && std::fabs(clip[1]) <= cw && std::fabs(clip[2]) <= cw;
  if (!raster.valid) return;
  raster.position[0] = (clip[0] / cw + 1) / 2 * static_cast<float>(window.width);
  raster.position[1] = (clip[1] / cw + 1) / 2 * static_cast<float>(window.height);
  raster.position[2] = (clip[2] / cw + 1) / 2;
  raster.position[3] = cw;
  for (int i = 0; i < 4; ++i) raster.color[i] = gl_layer::currentColor()[i];
}

void glBitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove,
              GLfloat ymove, const GLubyte *bits) {
  Bitmap bitmap;
  bitmap.width = width > 0 && bits ? width : 0;
  bitmap.height = height > 0 && bits ? height : 0;
  bitmap.xorig = xorig;
  bitmap.yorig = yorig;
  bitmap.xmove = xmove;
  bitmap.ymove = ymove;
  const int alignment = lists.unpackAlignment;
  const int rowBytes = ((bitmap.width + 7) / 8 + alignment - 1) / alignment * alignment;
  if (lists.compiling) {
    if (bitmap.width > 0 && bitmap.height > 0 && !place(bitmap, bits, rowBytes))
      bitmap.width = bitmap.height = 0;
    lists.lists[lists.compiling].push_back(bitmap);
    if (lists.executeWhileCompiling) drawBitmap(bitmap);
    return;
  }
  // Outside a list the bitmap borrows room past the lists' bitmaps, drawn before it is given
  // back.
  const Packer kept = packer;
  if (bitmap.width > 0 && bitmap.height > 0 && !place(bitmap, bits, rowBytes))
    bitmap.width = bitmap.height = 0;
  drawBitmap(bitmap);
  gl_layer::flush();
  packer = kept;
}

GLuint glGenLists(GLsizei range) {
  if (range <= 0) return 0;
  const auto first = static_cast<GLuint>(lists.lists.size());
  lists.lists.resize(lists.lists.size() + static_cast<std::size_t>(range));
  return first;
}

void glNewList(GLuint list, GLenum mode) {
  if (list == 0 || list >= lists.lists.size() || lists.compiling) return;
  lists.compiling = list;
  lists.executeWhileCompiling = mode == GL_COMPILE_AND_EXECUTE;
  lists.lists[list].clear();
}

void glEndList() { lists.compiling = 0; }

void glListBase(GLuint base) { lists.base = base; }

void glCallLists(GLsizei n, GLenum type, const GLvoid *names) {
  if (!names) return;
  for (GLsizei i = 0; i < n; ++i) {
    GLuint offset = 0;
    switch (type) {
      case GL_UNSIGNED_BYTE: offset = static_cast<const GLubyte *>(names)[i]; break;
      case GL_BYTE: offset = static_cast<GLuint>(static_cast<const GLbyte *>(names)[i]); break;
      case GL_UNSIGNED_SHORT: offset = static_cast<const GLushort *>(names)[i]; break;
      case GL_SHORT: offset = static_cast<GLuint>(static_cast<const GLshort *>(names)[i]); break;
      case GL_UNSIGNED_INT: offset = static_cast<const GLuint *>(names)[i]; break;
      case GL_INT: offset = static_cast<GLuint>(static_cast<const GLint *>(names)[i]); break;
      default: return;  // a type GL does not name
    }
    callList(lists.base + offset);
  }
}
