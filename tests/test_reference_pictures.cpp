// The reference pictures of tests/pictures/ against values worked out by hand from the
// behaviour: where the ring's corners land after each turn, zoom, pan, key and resize, the
// colour a half-transparent solid blends to, where each glyph of a label stands, and where the
// grid ends. A reference picture is trusted because it passes these; the reference_pictures
// test then holds the program to it pixel for pixel.
#include "label_font.h"
#include "xdriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

using xdriver::Image;

const double kPi = std::acos(-1.0);

Image reference(const std::string &name) {
  Image image;
  std::string error;
  EXPECT_TRUE(xdriver::loadPng(std::string(NCUBES_PICTURES) + "/" + name + ".png", &image, &error))
      << error;
  return image;
}

// A pixel at window coordinates counted from the bottom-left, as OpenGL counts them.
uint32_t pixelAt(const Image &image, int x, int yFromBottom) {
  return image.at(x, image.height - 1 - yFromBottom);
}

struct Point {
  double x, y, z;
};

Point turnedAboutX(double degrees, const Point &p) {
  const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
  return {p.x, c * p.y - s * p.z, s * p.y + c * p.z};
}

Point turnedAboutY(double degrees, const Point &p) {
  const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
  return {c * p.x + s * p.z, p.y, -s * p.x + c * p.z};
}

Point turnedAboutZ(double degrees, const Point &p) {
  const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
  return {c * p.x - s * p.y, s * p.x + c * p.y, p.z};
}

// A view as the controls set it, and the window it is drawn in. The first view is 35 degrees
// about x and 20 about y, in a 300 x 200 window that shows y from -4 to 4.
struct HandView {
  double keyX = 35, keyY = 20, keyZ = 0;   // key angles, degrees
  double turnX = 0, turnY = 0, turnZ = 0;  // pointer turns, degrees
  double zoom = 1;
  double panX = 0, panY = 0;  // in the units of the unzoomed picture
  int width = 300, height = 200;
  double baseHalfSize = 4;  // half the shorter side, in scene units

  // Scene units per pixel: the shorter side of the window spans 2 * baseHalfSize.
  double unitsPerPixel() const { return 2 * baseHalfSize / std::min(width, height); }

  // Where a scene point lands: x from the left, y from the bottom, in pixels; z towards the
  // viewer. The key rotation acts first (about z, then y, then x), then the zoom, then the
  // pointer's turns (about z, then y, then x), then the pan.
  Point project(Point p) const {
    p = turnedAboutX(keyX, turnedAboutY(keyY, turnedAboutZ(keyZ, p)));
    p = {zoom * p.x, zoom * p.y, zoom * p.z};
    p = turnedAboutX(turnX, turnedAboutY(turnY, turnedAboutZ(turnZ, p)));
    const double perPixel = unitsPerPixel();
    return {width / 2.0 + (p.x + panX) / perPixel, height / 2.0 + (p.y + panY) / perPixel, p.z};
  }
};

// The pointer's drags as the controls describe them, for a drag of dx right and dy down.
constexpr double kZoomPerFivePixels = 1.02;  // 2 % per 5 pixels, down enlarges

double zoomAfterDrag(double dy) { return std::pow(kZoomPerFivePixels, dy / 5); }

// Pixels the first window's 300-pixel width moves the picture by, in scene units: the picture
// follows the pointer, 12 units across 300 pixels.
constexpr double kUnitsPerPixel = 12.0 / 300;

// The box around the ring's red pixels, or around its cubes' corners as the view projects
// them: pixels, x from the left, y from the bottom.
struct Box {
  int left = 1 << 30, right = -1, bottom = 1 << 30, top = -1;
  void add(int x, int y) {
    left = std::min(left, x), right = std::max(right, x);
    bottom = std::min(bottom, y), top = std::max(top, y);
  }
};

bool isRingRed(uint32_t p) {
  return xdriver::red(p) > 40 && xdriver::green(p) < 30 && xdriver::blue(p) < 30;
}

Box redBox(const Image &image) {
  Box box;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (isRingRed(pixelAt(image, x, y))) box.add(x, y);
  return box;
}

// Cubes of edge 1 around the z axis at radius 3, cube i turned by 360 i / n degrees.
Box ringCornersBox(const HandView &view, int n) {
  Box box;
  for (int i = 0; i < n; ++i) {
    const double angle = 2 * kPi * i / n, c = std::cos(angle), s = std::sin(angle);
    for (double u : {2.5, 3.5})
      for (double v : {-0.5, 0.5})
        for (double w : {-0.5, 0.5}) {
          const Point p = view.project({u * c - v * s, u * s + v * c, w});
          box.add(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
        }
  }
  return box;
}

HandView withKeys(double x, double y, double z) {
  HandView view;
  view.keyX = x, view.keyY = y, view.keyZ = z;
  return view;
}

HandView withTurns(double x, double y, double z) {
  HandView view;
  view.turnX = x, view.turnY = y, view.turnZ = z;
  return view;
}

HandView withZoom(double zoom) {
  HandView view;
  view.zoom = zoom;
  return view;
}

HandView withPan(double x, double y) {
  HandView view;
  view.panX = x, view.panY = y;
  return view;
}

HandView inWindow(int width, int height) {
  HandView view;
  view.width = width, view.height = height;
  return view;
}

bool glyphBit(char c, int row, int column) { return (labelGlyph(c)[row] & (0x80u >> column)) != 0; }

// Set bits of the glyph of `c` that do not show `colour`, with the glyph's origin (its left
// edge, on the font's base line) at pixel (x, y) from the bottom-left.
int missingBits(const Image &image, int x, int y, char c, uint32_t colour) {
  int missing = 0;
  for (int row = 0; row < kGlyphHeight; ++row)
    for (int column = 0; column < kGlyphWidth; ++column)
      if (glyphBit(c, row, column) &&
          pixelAt(image, x + column, y - kGlyphOriginRow + row) != colour)
        ++missing;
  return missing;
}

int inkOf(char c) {
  int ink = 0;
  for (int row = 0; row < kGlyphHeight; ++row)
    for (int column = 0; column < kGlyphWidth; ++column) ink += glyphBit(c, row, column);
  return ink;
}

// The axis labels, each in its axis's colour just beyond the axis's end.
struct AxisLabel {
  char text;
  Point anchor;
  uint32_t colour;
};
const AxisLabel kAxisLabels[] = {{'x', {1.05, 0.05, 0.05}, 0xffff00},
                                 {'y', {0.05, 1.05, 0.05}, 0x00ffff},
                                 {'z', {0.05, 0.05, 1.05}, 0xff00ff}};

}  // namespace

TEST(ReferencePictures, RingCornersLandWhereTheViewPutsThemByHand) {
  // The table's diagonal drags go 30 pixels right and 40 down.
  struct Case {
    const char *picture;
    HandView view;
    int cubes;
    // Labels that stand whole: others fall behind a cube or nearer axis lines in that view.
    const char *wholeLabels = "xyz";
    bool centresShow = true;  // false where the ring is seen edge on, cubes behind others
  } const cases[] = {
      {"first-frame", HandView{}, 7},
      {"more-cubes", HandView{}, 8},
      {"fewer-cubes", HandView{}, 6},
      {"turn", withTurns(40, 30, 0), 7, "z"},  // 1 degree per pixel: 40 about x, 30 about y
      {"turn-shift-alt", withTurns(40, 30, 0), 7, "z"},
      {"roll", withTurns(40, 0, 30), 7},
      {"zoom-in", withZoom(zoomAfterDrag(40)), 7},
      {"zoom-out", withZoom(zoomAfterDrag(-40)), 7},
      {"pan", withPan(30 * kUnitsPerPixel, -40 * kUnitsPerPixel), 7},
      {"key-x", withKeys(45, 20, 0), 7},  // five presses of 2 degrees
      {"key-shift-x", withKeys(25, 20, 0), 7},
      {"key-y", withKeys(35, 30, 0), 7},
      {"key-shift-y", withKeys(35, 10, 0), 7},
      {"key-z", withKeys(35, 20, 10), 7},
      {"key-shift-z", withKeys(35, 20, -10), 7},
      {"key-alt-y", withKeys(35, 30, 0), 7},
      {"key-left", withKeys(35, 15, 0), 7},  // five of 1 degree
      {"key-right", withKeys(35, 25, 0), 7},
      {"key-up", withKeys(30, 20, 0), 7},
      {"key-down", withKeys(40, 20, 0), 7},
      {"key-page-up", withKeys(35, 20, -5), 7},
      {"key-page-down", withKeys(35, 20, 5), 7},
      {"key-alt-left", withKeys(35, -30, 0), 7},  // five of 10 with Alt
      {"key-alt-right", withKeys(35, 70, 0), 7},
      {"key-alt-up", withKeys(-15, 20, 0), 7},
      {"key-alt-down", withKeys(85, 20, 0), 7, "y", false},
      {"key-alt-page-up", withKeys(35, 20, -50), 7},
      {"key-alt-page-down", withKeys(35, 20, 50), 7},
      {"preset-ctrl-left", withKeys(0, 0, 0), 7},
      {"preset-ctrl-up", withKeys(0, 0, 0), 7},
      {"preset-ctrl-page-down", withKeys(0, 0, 0), 7},
      {"preset-ctrl-right", withKeys(0, 180, 0), 7, "xy"},
      {"preset-ctrl-down", withKeys(180, 0, 0), 7, "xy"},
      {"preset-ctrl-page-up", withKeys(0, 0, 180), 7},
      {"preset-after-turn", withKeys(0, 180, 0), 7, "xy"},  // the turns are cleared
      {"tall-window", inWindow(200, 400), 7},
      {"wide-window", inWindow(500, 200), 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.picture);
    const Image picture = reference(c.picture);
    ASSERT_EQ(picture.width, c.view.width);
    ASSERT_EQ(picture.height, c.view.height);
    const Box seen = redBox(picture);
    Box wanted = ringCornersBox(c.view, c.cubes);
    // What lies beyond the window is cut off.
    wanted.left = std::max(wanted.left, 0),
    wanted.right = std::min(wanted.right, picture.width - 1);
    wanted.bottom = std::max(wanted.bottom, 0),
    wanted.top = std::min(wanted.top, picture.height - 1);
    // A corner's pixel is a matter of rounding within one pixel.
    EXPECT_NEAR(seen.left, wanted.left, 1);
    EXPECT_NEAR(seen.right, wanted.right, 1);
    EXPECT_NEAR(seen.bottom, wanted.bottom, 1);
    EXPECT_NEAR(seen.top, wanted.top, 1);
    // Each cube's centre shows its red, and each axis label stands whole at its anchor.
    for (int i = 0; c.centresShow && i < c.cubes; ++i) {
      const double angle = 2 * kPi * i / c.cubes;
      const Point p = c.view.project({3 * std::cos(angle), 3 * std::sin(angle), 0});
      if (p.x < 0 || p.y < 0 || p.x >= picture.width || p.y >= picture.height) continue;
      EXPECT_TRUE(isRingRed(pixelAt(picture, static_cast<int>(p.x), static_cast<int>(p.y))))
          << "centre of cube " << i;
    }
    for (const AxisLabel &label : kAxisLabels) {
      if (!std::strchr(c.wholeLabels, label.text)) continue;
      const Point p = c.view.project(label.anchor);
      EXPECT_EQ(missingBits(picture, static_cast<int>(std::floor(p.x)),
                            static_cast<int>(std::floor(p.y)), label.text, label.colour),
                0)
          << "label " << label.text;
    }
  }
}

TEST(ReferencePictures, HalfTransparentSolidsBlendHalfTheirLitRed) {
  // The face of cube 0 turned towards +z is lit by two white lights shining along the view,
  // at 0.77 each (cos 35 * cos 20), over the ambient 0.2 * 0.2: red 1 (clamped), green and
  // blue 0.04. At alpha 0.5 it puts half of that over what lies behind it.
  const Image picture = reference("first-frame");
  const HandView view;
  struct Case {
    const char *over;
    Point at;
    double red, green;  // channel levels, 0 to 255
  } const cases[] = {
      // The middle of the face, with black behind: 0.5 * 255 red, 0.5 * 0.04 * 255 green.
      {"black", {3, 0, 0.5}, 127.5, 5.1},
      // The corner farthest from the viewer, where the red wire edges behind the face meet:
      // 0.5 * 255 + 0.5 * 255 red.
      {"a wire edge", {3.5, -0.5, -0.5}, 255, 5.1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.over);
    const Point p = view.project(c.at);
    const uint32_t pixel = pixelAt(picture, static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_NEAR(xdriver::red(pixel), c.red, 1);
    EXPECT_NEAR(xdriver::green(pixel), c.green, 1);
    EXPECT_NEAR(xdriver::blue(pixel), c.green, 1);
  }
}

TEST(ReferencePictures, LabelCharactersStandTenPixelsApartFromTheAnchor) {
  // The teapot example labels the point (0, 1, 0) "teapot" in cyan, with the view turned 20
  // degrees about x and 30 about y, in a 300 x 300 window that shows -1.5 to 1.5.
  HandView view = withKeys(20, 30, 0);
  view.width = view.height = 300;
  view.baseHalfSize = 1.5;
  const Point anchor = view.project({0, 1, 0});
  const int x = static_cast<int>(std::floor(anchor.x));
  const int y = static_cast<int>(std::floor(anchor.y));
  const Image picture = reference("teapot");
  const std::string text = "teapot";
  for (size_t i = 0; i < text.size(); ++i)
    EXPECT_EQ(missingBits(picture, x + 10 * static_cast<int>(i), y, text[i], 0x00ffff), 0)
        << "'" << text[i] << "', character " << i;
}

TEST(ReferencePictures, LabelBehindACubeIsHiddenAndOneInFrontIsDrawnOverIt) {
  // The axis label "x" at (1.05, 0.05, 0.05), seen along the x axis after the all-zero preset
  // and nine 10-degree Alt+arrow steps: from +x cube 0 stands in front of it, from -x behind.
  struct Case {
    const char *picture;
    double keyY;
    int missing;
  } const cases[] = {{"label-hidden-by-cube", -90, inkOf('x')}, {"label-over-cube", 90, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.picture);
    const Point anchor = withKeys(0, c.keyY, 0).project({1.05, 0.05, 0.05});
    const Image picture = reference(c.picture);
    const int x = static_cast<int>(std::floor(anchor.x));
    const int y = static_cast<int>(std::floor(anchor.y));
    EXPECT_EQ(missingBits(picture, x, y, 'x', 0xffff00), c.missing);
    // Either way the cube's red covers the glyph's box.
    EXPECT_GT(xdriver::red(pixelAt(picture, x + 3, y + 8)), 60);
  }
}

TEST(ReferencePictures, GridRunsFromMinus100To99) {
  // The grid-corner row: space, the all-zero preset (the z = 0 plane faces the viewer), two
  // Ctrl-drags of 200 pixels up, and an Alt-drag of 580 right and 420 down.
  HandView view = withKeys(0, 0, 0);
  view.zoom = zoomAfterDrag(-200) * zoomAfterDrag(-200);
  view.panX = 580 * kUnitsPerPixel;
  view.panY = -420 * kUnitsPerPixel;
  const Image picture = reference("grid-corner");
  auto grey = [&](int x, int y) { return pixelAt(picture, x, y) == 0x808080; };
  const int leftLine = static_cast<int>(std::floor(view.project({-100, 0, 0}).x));
  const int topLine = static_cast<int>(std::floor(view.project({0, 99, 0}).y));
  ASSERT_GT(leftLine, 20);
  ASSERT_LT(topLine, picture.height - 6);
  // Above the topmost line only the lines x = -100, -99, ... run; left of the leftmost line
  // only the lines y = 99, 98, ...: the first grey pixel of a row or column is the end line.
  for (int y = topLine + 3; y < picture.height; ++y) {
    int first = 0;
    while (first < picture.width && !grey(first, y)) ++first;
    EXPECT_NEAR(first, leftLine, 1) << "row " << y;
  }
  for (int x = 0; x < leftLine - 2; ++x) {
    int first = picture.height - 1;
    while (first >= 0 && !grey(x, first)) --first;
    EXPECT_NEAR(first, topLine, 1) << "column " << x;
  }
}
