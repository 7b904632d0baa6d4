// The projection and the first frame, rendered by Mesa in a real window and read back.
#include "gl_window.h"
#include "initial_view.h"
#include "scene.h"
#include "scene_state.h"
#include "viewer.h"

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Pixels are packed with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0x00ff00
// reads as red 0, green 255, blue 0.
int redOf(uint32_t p) { return static_cast<int>((p >> 16) & 0xff); }
int greenOf(uint32_t p) { return static_cast<int>((p >> 8) & 0xff); }
int blueOf(uint32_t p) { return static_cast<int>(p & 0xff); }

}  // namespace

// Each test starts and ends with resetToFirstFrame, so a test that sets scene_detail::cubeCount or
// reshapes the view does not start the next one from there.
class Rendering : public testing::Test {
 protected:
  void SetUp() override { resetToFirstFrame(); }
  void TearDown() override { resetToFirstFrame(); }
};

// The shorter side always spans -4 to 4 and the longer one grows with the aspect: 300 x 200 gives
// 300 / 200 * 4 = 6 across, so m[0] = 2 / 12 = 1/6. m[10] = -2/100 means a depth range 100 deep,
// and m[12], m[13] at zero mean a box centred on the origin.
TEST_F(Rendering, ReshapeSetsTheAspectKeepingOrthographicProjection) {
  struct Case {
    int width, height;
    float halfWidth, halfHeight;
  } const cases[] = {{300, 200, 6, 4}, {200, 400, 4, 8}, {250, 250, 4, 4}};
  for (const Case &c : cases) {
    viewOnReshape(c.width, c.height);
    float m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 1 / c.halfWidth);
    EXPECT_FLOAT_EQ(m[5], 1 / c.halfHeight);
    EXPECT_FLOAT_EQ(m[10], -2.0f / 100);
    EXPECT_FLOAT_EQ(m[12], 0);
    EXPECT_FLOAT_EQ(m[13], 0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], c.width);
    EXPECT_EQ(viewport[3], c.height);
    GLint mode;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // Reshape must leave the matrix mode on modelview, or later drawing would change the
    // projection.
    EXPECT_EQ(mode, GL_MODELVIEW);
  }
}

TEST_F(Rendering, ZeroSizedWindowGetsAFiniteProjectionWithoutGLErrors) {
  // Drains errors left by earlier calls, so each check below sees only what viewOnReshape raised.
  while (glGetError() != GL_NO_ERROR) {
  }
  for (const auto &size : {std::pair{0, 200}, std::pair{300, 0}, std::pair{0, 0}}) {
    viewOnReshape(size.first, size.second);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR}) << size.first << "x" << size.second;
    float m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    for (float v : m) EXPECT_TRUE(std::isfinite(v));
    // A zero scale would flatten the picture even with finite entries.
    EXPECT_NE(m[0], 0.0f);
    EXPECT_NE(m[5], 0.0f);
  }
}

TEST_F(Rendering, UntouchedViewTransformsAreTheIdentity) {
  viewSetKeyAngles(0, 0, 0);
  // The push and pop keep the modelview the other tests draw with.
  glPushMatrix();
  glLoadIdentity();
  viewApplyPointerTransform();
  viewApplyKeyRotation();
  float m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  glPopMatrix();
  // In a column-major 4 x 4 matrix, i % 5 == 0 picks the diagonal entries 0, 5, 10 and 15.
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

TEST_F(Rendering, FirstFrameShowsSevenRedCubesOnBlack) {
  const Frame frame = renderFrame();
  ASSERT_EQ(frame.width, kTestWindowWidth);
  for (int i = 0; i < 7; ++i) {
    const WindowPoint c = initialCubeCentre(i, 7);
    const uint32_t p = frame.at(c.x, c.y);
    EXPECT_GT(redOf(p), 60) << "cube " << i;
    EXPECT_LT(greenOf(p), 30) << "cube " << i;
    EXPECT_LT(blueOf(p), 30) << "cube " << i;
  }
  // Points two pixels in from each corner of the 300 x 200 window must be pure black.
  for (const auto &corner :
       {std::pair{2, 2}, std::pair{297, 2}, std::pair{2, 197}, std::pair{297, 197}})
    EXPECT_EQ(frame.at(corner.first, corner.second), 0u) << corner.first << "," << corner.second;
}

TEST_F(Rendering, OneCubeStandsOnThePositiveXAxis) {
  // One cube stands at angle 0, so the spots where cubes 1 to 6 of a seven-cube ring stood must be
  // empty.
  scene_detail::cubeCount = 1;
  const Frame frame = renderFrame();
  const WindowPoint only = initialCubeCentre(0, 1);
  EXPECT_GT(redOf(frame.at(only.x, only.y)), 60);
  for (int i = 1; i < 7; ++i) {
    const WindowPoint gone = initialCubeCentre(i, 7);
    EXPECT_EQ(frame.at(gone.x, gone.y), 0u) << "where cube " << i << " of 7 stood";
  }
}

TEST_F(Rendering, WireEdgesShowThroughTheTranslucentSolids) {
  // Cube 0 of the ring is axis-aligned at (3, 0, 0); its corner farthest from the viewer lies
  // inside its silhouette, behind the front faces, where only the wireframe puts extra red.
  WindowPoint far = initialViewPoint(3, 0, 0);
  // Starts the search above any corner, so the first corner replaces it; the corner with the
  // smallest eyeZ is kept.
  far.eyeZ = 1e9;
  for (double dx : {-0.5, 0.5})
    for (double dy : {-0.5, 0.5})
      for (double dz : {-0.5, 0.5}) {
        const WindowPoint p = initialViewPoint(3 + dx, dy, dz);
        if (p.eyeZ < far.eyeZ) far = p;
      }
  const WindowPoint centre = initialCubeCentre(0, 7);
  const Frame frame = renderFrame();
  const int solidOnly = redOf(frame.at(centre.x, centre.y));
  const int wireBehindSolid = frame.maxRed(far.x, far.y, 1);
  EXPECT_GT(solidOnly, 30);
  EXPECT_LT(solidOnly, 200);  // half-transparent: not opaque red
  // The wire must add at least 40 levels of red over the solid face alone.
  EXPECT_GT(wireBehindSolid, solidOnly + 40);
}

TEST_F(Rendering, RingOutlineMatchesTheFirstViewAngles) {
  // The red pixels' bounding box against the corners of all seven cubes, projected by hand.
  const double pi = std::acos(-1.0);
  // The bounds start inverted, so the first point sets all four.
  int left = 1 << 30, right = -1, bottom = 1 << 30, top = -1;
  for (int i = 0; i < 7; ++i) {
    const double angle = 2 * pi * i / 7, c = std::cos(angle), s = std::sin(angle);
    for (double u : {2.5, 3.5})
      for (double v : {-0.5, 0.5})
        for (double w : {-0.5, 0.5}) {
          const WindowPoint p = initialViewPoint(u * c - v * s, u * s + v * c, w);
          left = std::min(left, p.x), right = std::max(right, p.x);
          bottom = std::min(bottom, p.y), top = std::max(top, p.y);
        }
  }
  const Frame frame = renderFrame();
  int seenLeft = 1 << 30, seenRight = -1, seenBottom = 1 << 30, seenTop = -1;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      const uint32_t p = frame.at(x, y);
      // The same red test as the reference pictures, so green or blue pixels never widen the box.
      if (redOf(p) > 40 && greenOf(p) < 30 && blueOf(p) < 30) {
        seenLeft = std::min(seenLeft, x), seenRight = std::max(seenRight, x);
        seenBottom = std::min(seenBottom, y), seenTop = std::max(seenTop, y);
      }
    }
  // Allows one pixel each way for rounding a projected corner to a pixel.
  EXPECT_NEAR(seenLeft, left, 1.0);
  EXPECT_NEAR(seenRight, right, 1.0);
  EXPECT_NEAR(seenBottom, bottom, 1.0);
  EXPECT_NEAR(seenTop, top, 1.0);
}
