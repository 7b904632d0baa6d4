// The scene's own keys, which of them redraw, and the ring's angle rule.
#include "fake_glut_input.h"
#include "scene.h"
#include "scene_state.h"
#include "view_internal.h"

#include <gtest/gtest.h>

#include <limits>

class SceneKeys : public testing::Test {
 protected:
  void SetUp() override {
    scene_detail::cubeCount = scene_detail::kInitialCubeCount;
    scene_detail::gridShown = 0;
    viewer_detail::view = ViewState{};
    fakeSetModifiers(0);
    fakeResetRedisplays();
  }
};

TEST_F(SceneKeys, ChangeCountAndGridAndRedraw) {
  struct Case {
    unsigned char key;
    int32_t countBefore;
    int32_t countAfter;
    int gridAfter;
    int redraws;
  } const cases[] = {
      {'+', 7, 8, 0, 1},
      {'-', 7, 6, 0, 1},
      {'-', 1, 1, 0, 1},  // never below one cube, yet still redrawn
      {'+', std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), 0, 1},
      {' ', 7, 7, 1, 1},
      {'a', 7, 7, 0, 0},  // not a key of the scene: nothing, not even a redraw
      {'\r', 7, 7, 0, 0},
  };
  for (const Case &c : cases) {
    SetUp();
    scene_detail::cubeCount = c.countBefore;
    sceneKeyboard(c.key, 10, 10);
    EXPECT_EQ(sceneCubeCount(), c.countAfter) << "key " << int(c.key);
    EXPECT_EQ(sceneGridShown(), c.gridAfter) << "key " << int(c.key);
    EXPECT_EQ(fakeRedisplayCount(), c.redraws) << "key " << int(c.key);
  }
}

TEST_F(SceneKeys, SpaceTogglesTheGridBack) {
  sceneKeyboard(' ', 0, 0);
  sceneKeyboard(' ', 0, 0);
  EXPECT_EQ(sceneGridShown(), 0);
  EXPECT_EQ(fakeRedisplayCount(), 2);
}

TEST_F(SceneKeys, SceneKeysWorkWhateverModifiersAreHeld) {
  for (int modifiers = 0; modifiers < 8; ++modifiers) {
    SetUp();
    fakeSetModifiers(modifiers);
    sceneKeyboard('+', 0, 0);
    sceneKeyboard(' ', 0, 0);
    EXPECT_EQ(sceneCubeCount(), 8) << "modifiers " << modifiers;
    EXPECT_EQ(sceneGridShown(), 1) << "modifiers " << modifiers;
  }
}

TEST_F(SceneKeys, ToolkitLettersNeverReachTheScene) {
  for (unsigned char key : {'x', 'X', 'y', 'Y', 'z', 'Z'}) {
    SetUp();
    sceneKeyboard(key, 0, 0);
    EXPECT_EQ(sceneCubeCount(), 7) << key;
    EXPECT_EQ(sceneGridShown(), 0) << key;
    EXPECT_EQ(fakeRedisplayCount(), 1) << key;  // the toolkit consumed it, so one redraw
  }
}

TEST(RingAngle, SpacesCubesEvenlyFromZero) {
  EXPECT_EQ(sceneRingAngle(0, 1), 0.0f);
  EXPECT_EQ(sceneRingAngle(0, 7), 0.0f);
  EXPECT_FLOAT_EQ(sceneRingAngle(1, 7), 51.428571f);
  EXPECT_FLOAT_EQ(sceneRingAngle(6, 7), 308.571429f);
  // Computed in double and rounded once to single precision.
  EXPECT_EQ(sceneRingAngle(3, 7), static_cast<float>(3 * 360.0 / 7.0f));
}
