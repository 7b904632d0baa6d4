// The built program under real X input: drags with each modifier, letter, arrow and page keys,
// preset views, keys that are no one's, and Esc.
#include "viewer_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using xdriver::Alt;
using xdriver::Ctrl;
using xdriver::Image;
using xdriver::NoModifier;
using xdriver::Shift;

constexpr int kWidth = 300, kHeight = 200;  // the program's first window

// A window's size and what it shows of the world: x from -halfWidth to halfWidth, y likewise.
struct WindowView {
  int width, height;
  double halfWidth, halfHeight;
};
constexpr WindowView kFirstWindow = {kWidth, kHeight, 6, 4};
constexpr int kCubes = 7;
constexpr int kOutlineTolerance = 2;  // pixels, for edges that fall between pixels

// The view as the program should hold it: pointer turns and zoom outside the key angles.
struct View {
  double turnX = 0, turnY = 0, turnZ = 0, zoom = 1;
  double keyX = 35, keyY = 20, keyZ = 0;
};

struct Point {
  double x, y, z;
};

Point rotated(Point p, double degrees, int axis) {
  const double a = degrees * std::acos(-1.0) / 180, c = std::cos(a), s = std::sin(a);
  switch (axis) {
    case 0: return {p.x, c * p.y - s * p.z, s * p.y + c * p.z};
    case 1: return {c * p.x + s * p.z, p.y, -s * p.x + c * p.z};
    default: return {c * p.x - s * p.y, s * p.x + c * p.y, p.z};
  }
}

// Window pixel (y from the bottom) where a scene point lands in `view`, worked out here with
// the rotation matrices rather than through the toolkit.
std::pair<int, int> pixelOf(Point p, const View &view, const WindowView &window) {
  for (auto [degrees, axis] : {std::pair{view.keyZ, 2}, {view.keyY, 1}, {view.keyX, 0}})
    p = rotated(p, degrees, axis);
  p = {p.x * view.zoom, p.y * view.zoom, p.z * view.zoom};
  for (auto [degrees, axis] : {std::pair{view.turnZ, 2}, {view.turnY, 1}, {view.turnX, 0}})
    p = rotated(p, degrees, axis);
  return {static_cast<int>(
              std::floor((p.x + window.halfWidth) / (2 * window.halfWidth) * window.width)),
          static_cast<int>(
              std::floor((p.y + window.halfHeight) / (2 * window.halfHeight) * window.height))};
}

// Cube i of the ring: its centre, or a point of it in its own frame (u out from the axis).
Point cubePoint(int i, double u, double v = 0, double w = 0) {
  const double a = 2 * std::acos(-1.0) * i / kCubes, c = std::cos(a), s = std::sin(a);
  return {u * c - v * s, u * s + v * c, w};
}

struct Box {
  int left = 1 << 30, right = -1, bottom = 1 << 30, top = -1;
  void add(int x, int y) {
    left = std::min(left, x), right = std::max(right, x);
    bottom = std::min(bottom, y), top = std::max(top, y);
  }
};

// The box around every corner of every cube in `view`.
Box ringOutline(const View &view, const WindowView &window = kFirstWindow) {
  Box box;
  for (int i = 0; i < kCubes; ++i)
    for (double u : {2.5, 3.5})
      for (double v : {-0.5, 0.5})
        for (double w : {-0.5, 0.5}) {
          const auto [x, y] = pixelOf(cubePoint(i, u, v, w), view, window);
          box.add(x, y);
        }
  return box;
}

// The box around the picture's red pixels (the cubes; axes and labels are other colours).
Box redOutline(const Image &image) {
  Box box;
  for (int row = 0; row < image.height; ++row)
    for (int x = 0; x < image.width; ++x) {
      const uint32_t p = image.at(x, row);
      if (xdriver::red(p) > 40 && xdriver::green(p) < 30 && xdriver::blue(p) < 30)
        box.add(x, image.height - 1 - row);
    }
  return box;
}

// Whether the picture shows the ring as `view` puts it: the red outline where the cubes'
// corners project, and red at every cube's centre.
bool showsRing(const Image &image, const View &view, const WindowView &window) {
  if (image.width != window.width || image.height != window.height) return false;
  const Box seen = redOutline(image), wanted = ringOutline(view, window);
  for (auto [a, b] : {std::pair{seen.left, wanted.left},
                      {seen.right, wanted.right},
                      {seen.bottom, wanted.bottom},
                      {seen.top, wanted.top}})
    if (std::abs(a - b) > kOutlineTolerance) return false;
  for (int i = 0; i < kCubes; ++i) {
    const auto [x, y] = pixelOf(cubePoint(i, 3), view, window);
    if (redAt(image, x, y) <= 60) return false;
  }
  return true;
}

// Waits for a steady picture of the ring in `view`; true when it came.
bool waitForRing(const ViewerSession &viewer, const View &view,
                 const WindowView &window = kFirstWindow) {
  const Image shown = viewer.steady([&](const Image &now) { return showsRing(now, view, window); });
  if (shown.width == 0) {
    const Image now = viewer.capture();
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string path = std::string("failed-") + test->name() + ".png";  // beside the test
    xdriver::savePng(now, path);
    ADD_FAILURE() << "ring never showed as expected; last picture in " << path;
  }
  return shown.width > 0;
}

// Pixels of `after` that differ from `before` moved by (dx, dy) (right, down), over the part
// both pictures show.
int pixelsDifferingFromShifted(const Image &before, const Image &after, int dx, int dy) {
  constexpr int kLevels = 16;  // lit and blended pixels may round differently across machines
  int differing = 0;
  for (int row = std::max(0, dy); row < after.height && row - dy < before.height; ++row)
    for (int x = std::max(0, dx); x < after.width && x - dx < before.width; ++x) {
      const uint32_t a = after.at(x, row), b = before.at(x - dx, row - dy);
      if (std::abs(xdriver::red(a) - xdriver::red(b)) > kLevels ||
          std::abs(xdriver::green(a) - xdriver::green(b)) > kLevels ||
          std::abs(xdriver::blue(a) - xdriver::blue(b)) > kLevels)
        ++differing;
    }
  return differing;
}

}  // namespace

TEST(Dragging, EachModifierMovesTheRingAsTheViewSays) {
  const float zoomStep = 1.02f;
  struct Case {
    const char *name;
    unsigned modifiers;
    int fromX, fromY, toX, toY;
    View expected;
  } const cases[] = {
      // Up 35 pixels undoes the first view's 35 degrees about x.
      {"Shift up", Shift, 150, 150, 150, 115, {-35, 0, 0, 1}},
      {"Shift right", Shift, 100, 100, 190, 100, {0, 90, 0, 1}},
      {"Shift+Ctrl right", Shift | Ctrl, 100, 100, 190, 100, {0, 0, 90, 1}},
      // 50 pixels down: ten steps of 2 %.
      {"Ctrl down", Ctrl, 150, 50, 150, 100, {0, 0, 0, std::pow(double{zoomStep}, 10.0)}},
      {"Ctrl up", Ctrl, 150, 150, 150, 50, {0, 0, 0, 1 / std::pow(double{zoomStep}, 20.0)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Box wanted = ringOutline(c.expected);  // the case must keep the ring in the window
    ASSERT_TRUE(wanted.left >= 0 && wanted.right < kWidth && wanted.bottom >= 0 &&
                wanted.top < kHeight);
    ViewerSession viewer;
    ASSERT_NE(viewer.window, 0u) << viewer.program.errorOutput();
    ASSERT_TRUE(showsRing(viewer.first, View{}, kFirstWindow));
    xdriver::drag(viewer.display(), viewer.window, c.modifiers, c.fromX, c.fromY, c.toX, c.toY, 5);
    EXPECT_TRUE(waitForRing(viewer, c.expected));
  }
}

TEST(Dragging, AltDragMovesThePictureWithThePointer) {
  ViewerSession viewer;
  ASSERT_NE(viewer.window, 0u) << viewer.program.errorOutput();
  ASSERT_EQ(viewer.first.width, kWidth);
  constexpr int dx = 30, dy = 20;  // right and down
  xdriver::drag(viewer.display(), viewer.window, Alt, 100, 100, 100 + dx, 100 + dy, 3);
  const Image moved = viewer.changedFrom(viewer.first);
  // Every feature, cubes, axes and labels, sits dx, dy further on; nothing else changed.
  const int tolerated = kWidth * kHeight / 500;
  EXPECT_LE(pixelsDifferingFromShifted(viewer.first, moved, dx, dy), tolerated);
  EXPECT_GT(pixelsDifferingFromShifted(viewer.first, moved, 0, 0), 20 * tolerated);
}

TEST(Resizing, TheRingKeepsItsShapeAndTheWholeBoxStaysInView) {
  // The base box, 8 units square, fits whole in the window at one scale for x and y: a window
  // taller than wide shows more of y, a wider one more of x. Resized through the X server, as a
  // window manager or the user would.
  const WindowView sizes[] = {{200, 300, 4, 6}, {450, 200, 9, 4}};
  ViewerSession viewer;
  ASSERT_NE(viewer.window, 0u) << viewer.program.errorOutput();
  ASSERT_TRUE(showsRing(viewer.first, View{}, kFirstWindow));
  for (const WindowView &size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    xdriver::resize(viewer.display(), viewer.window, size.width, size.height);
    EXPECT_TRUE(waitForRing(viewer, View{}, size));
  }
}

TEST(Dragging, ZoomDraggedThousandsOfPixelsAndBackRestoresThePicture) {
  // A window 7,000 pixels tall on a screen that holds it, so the pointer stays inside.
  constexpr int kTallHeight = 7200, kFrom = 100, kTo = 7100;  // 7,000 pixels: zoom 1.02^1400
  xdriver::VirtualDisplay screen(400, kTallHeight + 100);
  xdriver::Program program(screen, {NCUBES_PROGRAM});
  const Window window = xdriver::findWindow(screen.display(), "n cubes");
  ASSERT_NE(window, 0u) << program.errorOutput();
  ASSERT_EQ(xdriver::waitForPicture(screen.display(), window).width, kWidth);
  xdriver::resize(screen.display(), window, kWidth, kTallHeight);
  const Image tall = xdriver::waitForSettled(screen.display(), window, [&](const Image &now) {
    return now.height == kTallHeight && now.width == kWidth && redOutline(now).right >= 0;
  });
  ASSERT_EQ(tall.height, kTallHeight);
  constexpr int tolerated = 120;  // pixels along the ring's edges, which rounding may move

  for (const bool enlargeFirst : {true, false}) {
    SCOPED_TRACE(enlargeFirst ? "down, then back up" : "up, then back down");
    const int there = enlargeFirst ? kTo : kFrom, back = enlargeFirst ? kFrom : kTo;
    xdriver::drag(screen.display(), window, Ctrl, kWidth / 2, back, kWidth / 2, there, 140);
    const Image far = xdriver::waitForChange(screen.display(), window, tall);
    EXPECT_GT(pixelsDifferingFromShifted(tall, far, 0, 0), 20 * tolerated);
    xdriver::drag(screen.display(), window, Ctrl, kWidth / 2, there, kWidth / 2, back, 140);
    const Image restored = xdriver::waitForSettled(screen.display(), window, [&](const Image &now) {
      return pixelsDifferingFromShifted(tall, now, 0, 0) <= tolerated;
    });
    EXPECT_EQ(restored.height, kTallHeight) << "the first picture never came back";
  }
}

TEST(Keys, LettersTurnAndKeysOfNoOneChangeNothing) {
  ViewerSession viewer;
  ASSERT_NE(viewer.window, 0u) << viewer.program.errorOutput();
  ASSERT_EQ(viewer.first.width, kWidth);

  xdriver::typeKey(viewer.display(), "x");
  ASSERT_TRUE(waitForRing(viewer, View{0, 0, 0, 1, 37, 20, 0}));
  const Image turned = viewer.capture();
  xdriver::typeKey(viewer.display(), "X");
  EXPECT_TRUE(viewer.shows(viewer.first));

  // Keys outside every table, then "x" as a marker: once it shows, the others were handled
  // before it, and the picture must be exactly the one "x" alone gives.
  const struct {
    const char *keysym;
    unsigned modifiers;
  } nobodys[] = {
      {"a", NoModifier},       {"a", Ctrl},
      {"F1", NoModifier},      {"Home", Alt},
      {"End", Ctrl},           {"Tab", NoModifier},
      {"Shift_L", NoModifier}, {"Control_R", NoModifier},
      {"Alt_L", NoModifier},
  };
  for (const auto &key : nobodys) xdriver::typeKey(viewer.display(), key.keysym, key.modifiers);
  xdriver::typeKey(viewer.display(), "x");
  EXPECT_EQ(viewer.changedFrom(viewer.first), turned);
  EXPECT_TRUE(viewer.program.running());
}

TEST(Keys, ArrowKeysStepAndAltStepsTenfold) {
  ViewerSession viewer;
  ASSERT_NE(viewer.window, 0u) << viewer.program.errorOutput();
  ASSERT_EQ(viewer.first.width, kWidth);

  xdriver::typeKey(viewer.display(), "Right", Alt);
  ASSERT_TRUE(waitForRing(viewer, View{0, 0, 0, 1, 35, 30, 0}));
  const Image altRight = viewer.capture();
  xdriver::typeKey(viewer.display(), "Left", Alt);
  EXPECT_TRUE(viewer.shows(viewer.first));
  for (int i = 0; i < 10; ++i) xdriver::typeKey(viewer.display(), "Right");
  EXPECT_TRUE(viewer.shows(altRight));
}

TEST(Keys, PresetViewsSetTheAnglesAndClearTheTurns) {
  ViewerSession viewer;
  ASSERT_NE(viewer.window, 0u) << viewer.program.errorOutput();
  ASSERT_EQ(viewer.first.width, kWidth);

  // A turn by the mouse first: the preset clears it.
  xdriver::drag(viewer.display(), viewer.window, Shift, 100, 100, 140, 100);
  ASSERT_TRUE(waitForRing(viewer, View{0, 40, 0, 1}));
  xdriver::typeKey(viewer.display(), "Down", Ctrl);
  ASSERT_TRUE(waitForRing(viewer, View{0, 0, 0, 1, 180, 0, 0}));
  xdriver::typeKey(viewer.display(), "x");
  ASSERT_TRUE(waitForRing(viewer, View{0, 0, 0, 1, 182, 0, 0}));
  const Image downThenX = viewer.capture();

  // Twice Ctrl+Down is Ctrl+Down once: presets set, they do not toggle. "x" marks the end.
  xdriver::typeKey(viewer.display(), "Up", Ctrl);
  ASSERT_TRUE(waitForRing(viewer, View{0, 0, 0, 1, 0, 0, 0}));
  xdriver::typeKey(viewer.display(), "Down", Ctrl);
  xdriver::typeKey(viewer.display(), "Down", Ctrl);
  xdriver::typeKey(viewer.display(), "x");
  EXPECT_TRUE(viewer.shows(downThenX));
}

TEST(Keys, EscapeEndsTheProgramWithStatusZeroWhateverTheModifiers) {
  for (unsigned modifiers : {unsigned{NoModifier}, unsigned{Shift}, unsigned{Ctrl}, unsigned{Alt},
                             Ctrl | Alt, Shift | Ctrl | Alt}) {
    SCOPED_TRACE("modifiers " + std::to_string(modifiers));
    ViewerSession viewer;
    ASSERT_NE(viewer.window, 0u) << viewer.program.errorOutput();
    xdriver::typeKey(viewer.display(), "Escape", modifiers);
    int status = -1;
    ASSERT_TRUE(viewer.program.waitExit(&status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(viewer.program.errorOutput(), "");
  }
}

TEST(Keys, EscapeReleasedInTheWindowEndsTheProgramToo) {
  ViewerSession viewer;
  ASSERT_NE(viewer.window, 0u) << viewer.program.errorOutput();
  // Keys go to the window under the pointer: pressed beside the window, Esc reaches nobody.
  const xdriver::Geometry window = xdriver::geometry(viewer.display(), viewer.window);
  xdriver::movePointer(viewer.display(), viewer.window, window.width + 20, window.height / 2);
  xdriver::pressKey(viewer.display(), "Escape");
  xdriver::movePointer(viewer.display(), viewer.window, window.width / 2, window.height / 2);
  xdriver::releaseKey(viewer.display(), "Escape");
  int status = -1;
  ASSERT_TRUE(viewer.program.waitExit(&status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(viewer.program.errorOutput(), "");
}
