// Text labels at 3-D points, drawn with the bitmap font in window pixels at the anchor's depth.
#include "label_font.h"
#include "viewer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Where the last anchor landed: window x, y, depth and clip w, and whether it is in view.
struct LabelAnchorState {
  int valid = 0;
  float position[4] = {};
};

constexpr GLsizei kFontListCount = 128;  // one list per 7-bit code; codes without glyph stay empty
constexpr unsigned char kFirstUnmappedCode = 128;
constexpr unsigned char kEmptyListCode = 127;  // a list of the block that draws and moves nothing

LabelAnchorState anchor;
char labelText[LABEL_TEXT_CAPACITY + 1];
int fontsBuilt[LABEL_WINDOW_SLOTS];
GLuint fontListBase[LABEL_WINDOW_SLOTS];

bool windowHasSlot(int window) { return window >= 0 && window < LABEL_WINDOW_SLOTS; }

}  // namespace

void labelAnchor(float x, float y, float z) {
  glRasterPos4f(x, y, z, 1.0f);
  glGetIntegerv(GL_CURRENT_RASTER_POSITION_VALID, &anchor.valid);
  glGetFloatv(GL_CURRENT_RASTER_POSITION, anchor.position);
}

void labelPrintf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  // Bounded: longer text is cut at the buffer's capacity.
  if (std::vsnprintf(labelText, sizeof labelText, format, args) < 0) labelText[0] = '\0';
  va_end(args);
  // Codes past the font's 128-list block would call lists outside it: they draw nothing.
  for (char *c = labelText; *c; ++c)
    if (static_cast<unsigned char>(*c) >= kFirstUnmappedCode)
      *c = static_cast<char>(kEmptyListCode);
  labelDraw();
}

void labelDraw() {
  const int window = glutGetWindow();
  if (!windowHasSlot(window)) return;  // a window beyond the tables has no font
  if (!fontsBuilt[window]) {
    fontsBuilt[window] = 1;
    labelBuildFonts(window);
  }

  // A pixel projection, in which the anchor's window position and depth become a raster position.
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, glutGet(GLUT_WINDOW_WIDTH), 0, glutGet(GLUT_WINDOW_HEIGHT), 0, 1);
  glMatrixMode(GL_MODELVIEW);
  glRasterPos4f(anchor.position[0], anchor.position[1], -anchor.position[2], anchor.position[3]);

  glPushAttrib(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  if (anchor.valid) {
    glPushAttrib(GL_LIST_BIT);
    glListBase(fontListBase[window]);
    glCallLists(static_cast<GLsizei>(std::strlen(labelText)), GL_UNSIGNED_BYTE, labelText);
    glPopAttrib();
  }
  glPopAttrib();

  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void labelBuildFonts(int window) {
  if (!windowHasSlot(window)) return;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // glyph rows are single bytes
  const GLuint base = glGenLists(kFontListCount);
  fontListBase[window] = base;
  for (int code = kFontFirstCode; code <= kFontLastCode; ++code) {
    glNewList(base + code, GL_COMPILE);
    glBitmap(kGlyphWidth, kGlyphHeight, 0.0f, static_cast<float>(kGlyphOriginRow),
             static_cast<float>(kGlyphAdvance), 0.0f, labelGlyph(code));
    glEndList();
  }
}
