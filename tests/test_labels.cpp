// Text labels, the axes they name and the grid, rendered by Mesa in a real window and read back.
#include "gl_window.h"
#include "initial_view.h"
#include "label_font.h"
#include "scene.h"
#include "scene_state.h"
#include "view_internal.h"
#include "viewer.h"

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Every display-list block the toolkit reserved: in which window, how many lists, the first name.
struct ListBlock {
  int window;
  GLsizei range;
  GLuint base;
};
std::vector<ListBlock> reservedBlocks;

std::optional<int> reportedWindow;  // what glutGetWindow answers instead of the truth, when set

}  // namespace

// The test binary links with --wrap=glGenLists and --wrap=glutGetWindow.
extern "C" int __real_glutGetWindow();
extern "C" int __wrap_glutGetWindow() {
  return reportedWindow ? *reportedWindow : __real_glutGetWindow();
}
extern "C" GLuint __real_glGenLists(GLsizei range);
extern "C" GLuint __wrap_glGenLists(GLsizei range) {
  const GLuint base = __real_glGenLists(range);
  reservedBlocks.push_back({__real_glutGetWindow(), range, base});
  return base;
}

namespace {

constexpr uint32_t kYellow = 0xffff00, kCyan = 0x00ffff, kMagenta = 0xff00ff;
constexpr uint32_t kBlack = 0x000000;

// A label of the axes and where it is anchored.
struct AxisLabel {
  char text;
  double x, y, z;
  uint32_t colour;
};
constexpr AxisLabel kAxisLabels[] = {
    {'x', 1.05, 0.05, 0.05, kYellow},
    {'y', 0.05, 1.05, 0.05, kCyan},
    {'z', 0.05, 0.05, 1.05, kMagenta},
};

int redOf(uint32_t p) { return static_cast<int>((p >> 16) & 0xff); }
int greenOf(uint32_t p) { return static_cast<int>((p >> 8) & 0xff); }
int blueOf(uint32_t p) { return static_cast<int>(p & 0xff); }

bool glyphBit(char c, int row, int column) { return (labelGlyph(c)[row] & (0x80u >> column)) != 0; }

int inkOf(char c) {
  int ink = 0;
  for (int row = 0; row < kGlyphHeight; ++row)
    for (int column = 0; column < kGlyphWidth; ++column) ink += glyphBit(c, row, column);
  return ink;
}

// The pixel a raster position at window coordinates (x, y) puts a glyph origin on. Positions
// within a hair of a pixel edge would make the expected pixel a matter of rounding.
struct Origin {
  int x, y;
};
Origin originPixel(double x, double y) {
  for (double v : {x, y}) {
    const double fraction = v - std::floor(v);
    EXPECT_GT(std::min(fraction, 1 - fraction), 0.01) << "anchor on a pixel edge: " << v;
  }
  return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
}

// How the glyph of `c`, with its origin at `origin`, shows in the frame: set bits that do not
// show `colour`, and pixels of `colour` where the glyph has no bit, within its box and a
// one-pixel ring around it. Rows of the box below `firstCheckedRow` (counted like glyph rows)
// are left out of the second count, for an axis line that ends there.
struct GlyphMatch {
  int missing = 0;
  int stray = 0;
};
GlyphMatch matchGlyph(const Frame &frame, Origin origin, char c, uint32_t colour,
                      int firstCheckedRow = -1) {
  GlyphMatch match;
  for (int row = -1; row <= kGlyphHeight; ++row)
    for (int column = -1; column <= kGlyphWidth; ++column) {
      const int x = origin.x + column, y = origin.y - kGlyphOriginRow + row;
      if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) continue;
      const bool inBox = row >= 0 && row < kGlyphHeight && column >= 0 && column < kGlyphWidth;
      const bool set = inBox && glyphBit(c, row, column);
      const bool shows = frame.at(x, y) == colour;
      if (set && !shows) ++match.missing;
      if (!set && shows && row >= firstCheckedRow) ++match.stray;
    }
  return match;
}

int countColour(const Frame &frame, uint32_t colour) {
  return static_cast<int>(std::count(frame.pixels.begin(), frame.pixels.end(), colour));
}

class Labels : public testing::Test {
 protected:
  void SetUp() override { resetToFirstFrame(); }
  void TearDown() override {
    reportedWindow.reset();
    resetToFirstFrame();
  }

  // Window pixels as object coordinates: x and y in pixels from the bottom-left, z from -1
  // (far) to 1 (near); and a cleared frame.
  static void drawInPixels() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kTestWindowWidth, 0, kTestWindowHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // The first name of the font block of the test window.
  static GLuint testWindowFontBase() {
    renderFrame();
    const auto block =
        std::find_if(reservedBlocks.begin(), reservedBlocks.end(),
                     [](const ListBlock &b) { return b.window == __real_glutGetWindow(); });
    if (block != reservedBlocks.end()) return block->base;
    ADD_FAILURE() << "the test window has no font block";
    return 0;
  }
};

TEST_F(Labels, EachLabelSitsAtItsAnchorInItsAxisColourWhateverTheZoom) {
  for (float zoom : {0.75f, 1.0f, 1.75f}) {
    viewer_detail::view.zoom = zoom;
    const Frame frame = renderFrame();
    for (const AxisLabel &label : kAxisLabels) {
      const WindowPosition anchor =
          initialViewPosition(zoom * label.x, zoom * label.y, zoom * label.z);
      // The axis line ends just below and left of its label; look for strays above it.
      const GlyphMatch match = matchGlyph(frame, originPixel(anchor.x, anchor.y), label.text,
                                          label.colour, kGlyphOriginRow + 1);
      EXPECT_EQ(match.missing, 0) << "'" << label.text << "' at zoom " << zoom;
      EXPECT_EQ(match.stray, 0) << "'" << label.text << "' at zoom " << zoom;
    }
  }
}

TEST_F(Labels, LabelBehindATranslucentCubeIsHiddenAndOneInFrontIsDrawnOverIt) {
  // Seen along the x axis the label "x" and cube 0, at (3, 0, 0), fall on the same pixels:
  // from +x the cube stands in front of the label's anchor, from -x behind it.
  struct Case {
    const char *view;
    double angleY;
    bool labelShows;
  } const cases[] = {{"from +x", -90, false}, {"from -x", 90, true}};
  const AxisLabel &label = kAxisLabels[0];
  for (const Case &c : cases) {
    SCOPED_TRACE(c.view);
    viewSetKeyAngles(0, static_cast<float>(c.angleY), 0);
    const Frame frame = renderFrame();
    const WindowPosition anchor = initialViewPosition(label.x, label.y, label.z, kTestWindowWidth,
                                                      kTestWindowHeight, 0, c.angleY);
    const Origin origin = originPixel(anchor.x, anchor.y);
    const GlyphMatch match = matchGlyph(frame, origin, label.text, label.colour);
    EXPECT_EQ(match.missing, c.labelShows ? 0 : inkOf(label.text));
    // Either way the cube covers the glyph's box: a pixel the glyph leaves clear shows it.
    const uint32_t clear = frame.at(origin.x + 3, origin.y + 8);
    EXPECT_FALSE(glyphBit(label.text, 8 + kGlyphOriginRow, 3));
    EXPECT_GT(redOf(clear), 60);
    EXPECT_LT(greenOf(clear), 30);
  }
}

TEST_F(Labels, LabelIsDepthTestedEvenWhenItsCallerIsNot) {
  struct Case {
    const char *where;
    float anchorZ;  // the square stands at 0.5; larger is nearer
    bool drawn;
  } const cases[] = {{"behind the square", 0, false}, {"in front of the square", 0.75f, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.where);
    drawInPixels();
    glEnable(GL_DEPTH_TEST);
    glColor4fv(colorWhite());
    glPushMatrix();
    glTranslatef(0, 0, 0.5f);  // glRect draws at z = 0
    glRectf(80, 80, 130, 130);
    glPopMatrix();
    glDisable(GL_DEPTH_TEST);

    glColor4fv(colorYellow());
    labelAnchor(100.5f, 100.5f, c.anchorZ);
    labelPrintf("x");
    EXPECT_EQ(countColour(readFrame(), kYellow), c.drawn ? inkOf('x') : 0);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  }
}

// The state a label must leave as it found it.
struct GLStateSnapshot {
  GLint matrixMode, modelviewDepth, projectionDepth, attribDepth, listBase, depthTest;
  GLfloat modelview[16], projection[16];

  static GLStateSnapshot take() {
    GLStateSnapshot s;
    glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.projectionDepth);
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &s.attribDepth);
    glGetIntegerv(GL_LIST_BASE, &s.listBase);
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
    return s;
  }
};

void expectSameState(const GLStateSnapshot &before, const GLStateSnapshot &after) {
  EXPECT_EQ(after.matrixMode, before.matrixMode);
  EXPECT_EQ(after.modelviewDepth, before.modelviewDepth);
  EXPECT_EQ(after.projectionDepth, before.projectionDepth);
  EXPECT_EQ(after.attribDepth, before.attribDepth);
  EXPECT_EQ(after.listBase, before.listBase);
  EXPECT_EQ(after.depthTest, before.depthTest);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(after.modelview[i], before.modelview[i]) << "modelview " << i;
    EXPECT_EQ(after.projection[i], before.projection[i]) << "projection " << i;
  }
}

TEST_F(Labels, AnchorOutsideTheViewDrawsNothingAndRestoresTheState) {
  struct Case {
    const char *where;
    float x, y, z;
    bool drawn;
  } const cases[] = {
      {"inside", 100.5f, 100.5f, 0, true},
      // Most of the glyph would still fit in the window: it must go whole, not be clipped.
      {"just left of the window", -2, 100.5f, 0, false},
      {"just below the window", 100.5f, -0.5f, 0, false},
      {"beyond the far plane", 100.5f, 100.5f, -1.5f, false},
      {"before the near plane", 100.5f, 100.5f, 1.5f, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.where);
    drawInPixels();
    glPushMatrix();  // some depth of the stacks to come back to
    glTranslatef(0.25f, 0.25f, 0);
    glTranslatef(-0.25f, -0.25f, 0);
    // A good anchor first: an anchor out of view must not fall back on its place.
    labelAnchor(150.5f, 100.5f, 0);
    glColor4fv(colorYellow());
    const GLStateSnapshot before = GLStateSnapshot::take();
    labelAnchor(c.x, c.y, c.z);
    labelPrintf("x");
    expectSameState(before, GLStateSnapshot::take());
    glPopMatrix();

    const Frame frame = readFrame();
    EXPECT_EQ(countColour(frame, kYellow), c.drawn ? inkOf('x') : 0);
    if (c.drawn) {
      EXPECT_EQ(matchGlyph(frame, originPixel(c.x, c.y), 'x', kYellow).missing, 0);
    }
  }
}

TEST_F(Labels, FontListsAreBuiltOncePerWindowAtItsFirstLabel) {
  renderFrame();  // the test window has drawn its labels
  const size_t blocksBefore = reservedBlocks.size();

  const int second = openProgramWindow();
  ASSERT_LT(second, LABEL_WINDOW_SLOTS);
  EXPECT_EQ(reservedBlocks.size(), blocksBefore) << "lists built before the first label";
  const Frame first = renderFrame();
  ASSERT_EQ(reservedBlocks.size(), blocksBefore + 1);
  EXPECT_EQ(reservedBlocks.back().window, second);
  EXPECT_EQ(reservedBlocks.back().range, 128);
  // The new window draws with its own lists: its labels show as in the test window.
  const AxisLabel &label = kAxisLabels[0];
  const WindowPosition anchor = initialViewPosition(label.x, label.y, label.z);
  EXPECT_EQ(matchGlyph(first, originPixel(anchor.x, anchor.y), label.text, label.colour).missing,
            0);
  renderFrame();
  closeProgramWindow(second);

  renderFrame();
  EXPECT_EQ(reservedBlocks.size(), blocksBefore + 1) << "lists built again";
}

TEST_F(Labels, WindowBeyondTheTablesDrawsNoLabel) {
  renderFrame();
  const size_t blocksBefore = reservedBlocks.size();
  for (int window : {10, 1000}) {  // identifiers 0 to 9 hold labels
    SCOPED_TRACE(window);
    reportedWindow = window;
    const Frame frame = renderFrame();
    for (const AxisLabel &label : kAxisLabels) {
      const WindowPosition anchor = initialViewPosition(label.x, label.y, label.z);
      EXPECT_EQ(
          matchGlyph(frame, originPixel(anchor.x, anchor.y), label.text, label.colour).missing,
          inkOf(label.text))
          << "'" << label.text << "'";
    }
  }
  EXPECT_EQ(reservedBlocks.size(), blocksBefore);
}

TEST_F(Labels, TextAdvancesTenPixelsForEachCharacterItDraws) {
  // Lists just past the window's 128-list block that would carry the raster position far away:
  // no byte of a label may reach them.
  constexpr float kFarAdvance = 1000;
  const GLuint base = testWindowFontBase();
  const GLubyte blank = 0;  // one clear pixel: Mesa leaves a bitmap of no pixels out of a list
  for (GLuint code = 128; code < 256; ++code) {
    glNewList(base + code, GL_COMPILE);
    glBitmap(1, 1, 0, 0, kFarAdvance, 0, &blank);
    glEndList();
  }

  struct Case {
    const char *what;
    std::string text;
    int drawn;  // characters that advance the raster position
  } const cases[] = {
      {"the axis labels", "xyz", 3},
      {"empty text", "", 0},
      {"longer than the buffer: cut at 255", std::string(300, 'x'), 255},
      {"bytes 128 to 255 draw nothing",
       "a\x80\xc3\xa9\xff"
       "b",
       2},
      {"codes without a glyph draw nothing", "\t~\x7f", 0},
  };
  constexpr float kAnchorX = 10.5f;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    drawInPixels();
    labelAnchor(kAnchorX, 100.5f, 0);
    labelPrintf("%s", c.text.c_str());
    GLfloat raster[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
    EXPECT_EQ(raster[0] - kAnchorX, 10.0f * static_cast<float>(c.drawn));  // 10 pixels each
  }
  glDeleteLists(base + 128, 128);
}

TEST_F(Labels, EachCharacterStandsTenPixelsRightOfTheOneBefore) {
  drawInPixels();
  glColor4fv(colorYellow());
  labelAnchor(100.5f, 100.5f, 0);
  labelPrintf("xyz");
  const Frame frame = readFrame();
  const std::string text = "xyz";
  for (int i = 0; i < 3; ++i) {
    const GlyphMatch match = matchGlyph(frame, {100 + 10 * i, 100}, text[i], kYellow);
    EXPECT_EQ(match.missing, 0) << "'" << text[i] << "'";
    EXPECT_EQ(match.stray, 0) << "'" << text[i] << "'";
  }
}

TEST_F(Labels, SpaceShowsAndHidesTheGreyGridOneUnitApartCuttingTheCubes) {
  // Points of the z = 0 plane and what the grid puts there.
  enum Shows { Grey, Nothing, Hidden };
  struct Point {
    const char *what;
    double x, y;
    Shows withGrid;
  } const points[] = {
      {"on the line x = -1", -1, -1.5, Grey},
      {"on the line y = -1", -1.5, -1, Grey},
      {"on the line x = 5, outside the ring", 5, 1.5, Grey},
      {"between lines", -1.5, -1.5, Nothing},
      {"between lines, outside the ring", 4.5, -0.5, Nothing},
      // The line x = 3 runs through cube 0: hidden inside it, drawn over the cube's lower
      // half just beyond it.
      {"on the line x = 3 inside cube 0", 3, 0, Hidden},
      {"on the line x = 3 in front of cube 0", 3, 0.8, Grey},
  };
  const Frame without = renderFrame();
  sceneKeyboard(' ', 0, 0);
  const Frame with = renderFrame();
  sceneKeyboard(' ', 0, 0);
  EXPECT_EQ(renderFrame().pixels, without.pixels) << "the second space does not hide the grid";

  auto greyNear = [](const Frame &frame, WindowPoint p) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const uint32_t c = frame.at(p.x + dx, p.y + dy);
        if (std::abs(redOf(c) - 128) <= 2 && std::abs(greenOf(c) - 128) <= 2 &&
            std::abs(blueOf(c) - 128) <= 2)
          return true;
      }
    return false;
  };
  for (const Point &point : points) {
    SCOPED_TRACE(point.what);
    const WindowPoint p = initialViewPoint(point.x, point.y, 0);
    EXPECT_FALSE(greyNear(without, p));
    EXPECT_EQ(greyNear(with, p), point.withGrid == Grey);
    if (point.withGrid == Nothing) {
      EXPECT_EQ(with.at(p.x, p.y), kBlack);
    }
    if (point.withGrid == Hidden) {
      EXPECT_EQ(with.at(p.x, p.y), without.at(p.x, p.y));
    }
  }
}

}  // namespace
