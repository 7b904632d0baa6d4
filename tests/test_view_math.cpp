// The toolkit's pure arithmetic: modifier modes and the aspect-keeping projection box.
#include "view_internal.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ModifierMode, EveryCombinationOfShiftCtrlAlt) {
  struct Case {
    int bits;
    InteractionMode mode;
  } const cases[] = {
      {0, ModeNone}, {1, ModeTurn}, {2, ModeZoom},  {3, ModeRoll},
      {4, ModePan},  {5, ModeTurn}, {6, ModeSpare}, {7, ModeSpare},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(viewModeFromModifiers(c.bits), c.mode) << "modifiers " << c.bits;
    // Num Lock adds a bit of its own, which must not change the mode.
    EXPECT_EQ(viewModeFromModifiers(c.bits | 8), c.mode) << "modifiers " << c.bits << " + Num Lock";
  }
}

class ProjectionBox : public testing::Test {
 protected:
  void SetUp() override { viewSetBaseBox(-4, 4, -4, 4, -50, 50); }
  void TearDown() override { viewer_detail::baseBox = ViewBox{}; }
};

TEST_F(ProjectionBox, KeepsTheBaseBoxWholeAtEveryAspect) {
  struct Case {
    int width, height;
    double left, right, bottom, top;
  } const cases[] = {
      {400, 400, -4, 4, -4, 4},  // square: the base box itself
      {200, 400, -4, 4, -8, 8},  // twice as tall as wide
      {300, 200, -6, 6, -4, 4},  // the program's first window
      {1, 1000, -4, 4, -4000, 4000},
  };
  for (const Case &c : cases) {
    const ViewBox box = viewProjectionBox(c.width, c.height);
    EXPECT_DOUBLE_EQ(box.left, c.left) << c.width << "x" << c.height;
    EXPECT_DOUBLE_EQ(box.right, c.right) << c.width << "x" << c.height;
    EXPECT_DOUBLE_EQ(box.bottom, c.bottom) << c.width << "x" << c.height;
    EXPECT_DOUBLE_EQ(box.top, c.top) << c.width << "x" << c.height;
    EXPECT_DOUBLE_EQ(box.near, -50);
    EXPECT_DOUBLE_EQ(box.far, 50);
  }
}

TEST_F(ProjectionBox, ZeroSizedWindowGivesAFiniteNonEmptyBox) {
  struct Case {
    int width, height;
  } const cases[] = {{0, 200}, {300, 0}, {0, 0}, {-5, 10}};
  for (const Case &c : cases) {
    const ViewBox box = viewProjectionBox(c.width, c.height);
    for (double v : {box.left, box.right, box.bottom, box.top})
      EXPECT_TRUE(std::isfinite(v)) << c.width << "x" << c.height;
    EXPECT_LT(box.left, box.right) << c.width << "x" << c.height;
    EXPECT_LT(box.bottom, box.top) << c.width << "x" << c.height;
  }
  // A collapsed dimension counts as one pixel.
  EXPECT_DOUBLE_EQ(viewProjectionBox(0, 200).top, 800);
  EXPECT_DOUBLE_EQ(viewProjectionBox(300, 0).right, 1200);
}
