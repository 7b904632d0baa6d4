// The toolkit's keys: letter turns, arrow and page keys in every modifier mode, presets, Esc.
#include "fake_glut_input.h"
#include "view_internal.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

namespace {

constexpr int kNumLock = 8;  // freeglut's own bit, which must change nothing

// A view part-way through use: key angles as at start-up, turns, pan and zoom all non-trivial.
ViewState viewInUse() {
  // Fields not set here keep their defaults; the key angles 35, 20, 0 are the starting angles that
  // every expectation below counts from.
  ViewState v;
  v.keyAngleX = 35, v.keyAngleY = 20, v.keyAngleZ = 0;
  v.turnX = 5, v.turnY = 6, v.turnZ = 7;
  v.panX = 1, v.panY = 2, v.zoom = 3;
  return v;
}

struct Angles {
  float x, y, z;
};

// Exact equality holds because whole-degree steps of 1, 2 and 10 from whole starting angles are
// exact in float.
void expectAngles(const ViewState &v, Angles a, const std::string &what) {
  EXPECT_EQ(v.keyAngleX, a.x) << what;
  EXPECT_EQ(v.keyAngleY, a.y) << what;
  EXPECT_EQ(v.keyAngleZ, a.z) << what;
}

// Compares against a fresh viewInUse(), since start() always begins from it; turnsReset is true
// only for Ctrl presets, which zero the three turns while pan and zoom stay.
void expectPointerUntouched(const ViewState &v, bool turnsReset, const std::string &what) {
  const ViewState before = viewInUse();
  EXPECT_EQ(v.turnX, turnsReset ? 0 : before.turnX) << what;
  EXPECT_EQ(v.turnY, turnsReset ? 0 : before.turnY) << what;
  EXPECT_EQ(v.turnZ, turnsReset ? 0 : before.turnZ) << what;
  EXPECT_EQ(v.panX, before.panX) << what;
  EXPECT_EQ(v.panY, before.panY) << what;
  EXPECT_EQ(v.zoom, before.zoom) << what;
}

class ToolkitKeys : public testing::Test {
 protected:
  // Tests that never call start() themselves still begin from viewInUse() with no modifiers held.
  void SetUp() override { start(0); }
  // Puts back a default view and clears the modifiers so that later tests in the binary do not
  // inherit them.
  void TearDown() override {
    viewer_detail::view = ViewState{};
    fakeSetModifiers(0);
  }
  // Each case calls start() again so every key meets the same view, and the redisplay count is
  // reset so that fakeRedisplayCount reports only the next event.
  static void start(int modifiers) {
    viewer_detail::view = viewInUse();
    fakeSetModifiers(modifiers);
    fakeResetRedisplays();
  }
  static const ViewState &view() { return viewer_detail::view; }
};

}  // namespace

TEST_F(ToolkitKeys, LettersTurnByTwoDegreesWhateverTheModifiers) {
  struct Case {
    unsigned char key;
    Angles after;
    // viewKey's return: 1 for the six turn letters, 0 for any other byte, including 0 and 255.
    int result;
  } const cases[] = {
      {'x', {37, 20, 0}, 1}, {'X', {33, 20, 0}, 1},  {'y', {35, 22, 0}, 1}, {'Y', {35, 18, 0}, 1},
      {'z', {35, 20, 2}, 1}, {'Z', {35, 20, -2}, 1}, {'a', {35, 20, 0}, 0}, {' ', {35, 20, 0}, 0},
      {'+', {35, 20, 0}, 0}, {'-', {35, 20, 0}, 0},  {0, {35, 20, 0}, 0},   {255, {35, 20, 0}, 0},
  };
  // Values 0 to 15 give every combination of Shift, Ctrl and Alt, each with and without the Num
  // Lock bit.
  for (int modifiers = 0; modifiers < 16; ++modifiers)
    for (const Case &c : cases) {
      const std::string what =
          "key " + std::to_string(c.key) + " modifiers " + std::to_string(modifiers);
      start(modifiers);
      EXPECT_EQ(viewKey(c.key, 3, 4), c.result) << what;
      expectAngles(view(), c.after, what);
      expectPointerUntouched(view(), false, what);
      // Every key event stores the mode, so that a drag in progress follows it.
      EXPECT_EQ(view().mode, viewModeFromModifiers(modifiers)) << what;
    }
}

TEST_F(ToolkitKeys, ArrowAndPageKeysInEveryMode) {
  // What each key does as a step turn (per degree of step) and which preset it jumps to.
  struct Key {
    int code;
    Angles stepDirection;
    Angles preset;
  } const keys[] = {
      {GLUT_KEY_LEFT, {0, -1, 0}, {0, 0, 0}},      {GLUT_KEY_RIGHT, {0, 1, 0}, {0, 180, 0}},
      {GLUT_KEY_UP, {-1, 0, 0}, {0, 0, 0}},        {GLUT_KEY_DOWN, {1, 0, 0}, {180, 0, 0}},
      {GLUT_KEY_PAGE_UP, {0, 0, -1}, {0, 0, 180}}, {GLUT_KEY_PAGE_DOWN, {0, 0, 1}, {0, 0, 0}},
  };
  // Step adds step times the key's direction to the starting angles, Preset replaces all three
  // angles, and Nothing leaves them as they were.
  enum Effect { Step, Preset, Nothing };
  struct Mode {
    int modifiers;
    Effect effect;
    float step;
  } const modes[] = {
      {0, Step, 1},  // no modifier
      {GLUT_ACTIVE_ALT, Step, 10},
      {GLUT_ACTIVE_CTRL, Preset, 0},
      {GLUT_ACTIVE_SHIFT, Nothing, 0},  // consumed, yet changes nothing
      {GLUT_ACTIVE_SHIFT | GLUT_ACTIVE_ALT, Nothing, 0},
      {GLUT_ACTIVE_SHIFT | GLUT_ACTIVE_CTRL, Step, 1},  // roll: the plain step
      {GLUT_ACTIVE_CTRL | GLUT_ACTIVE_ALT, Step, 1},    // spare: the plain step
      {GLUT_ACTIVE_SHIFT | GLUT_ACTIVE_CTRL | GLUT_ACTIVE_ALT, Step, 1},
  };
  // For example, Alt+Left gives {35, 20 + 10 * -1, 0} = {35, 10, 0}, while Ctrl+Down gives {180,
  // 0, 0} and zeroes the turns.
  const Angles first = {35, 20, 0};
  for (const Mode &m : modes)
    for (int numLock : {0, kNumLock})
      for (const Key &k : keys) {
        const int modifiers = m.modifiers | numLock;
        const std::string what =
            "key " + std::to_string(k.code) + " modifiers " + std::to_string(modifiers);
        Angles after = first;
        if (m.effect == Step)
          after = {first.x + m.step * k.stepDirection.x, first.y + m.step * k.stepDirection.y,
                   first.z + m.step * k.stepDirection.z};
        if (m.effect == Preset) after = k.preset;

        start(modifiers);
        // All six keys are consumed in every mode, even under Shift where they change nothing.
        EXPECT_EQ(viewSpecialKey(k.code, 3, 4), 1) << what;
        expectAngles(view(), after, what);
        expectPointerUntouched(view(), m.effect == Preset, what);
        EXPECT_EQ(view().mode, viewModeFromModifiers(modifiers)) << what;

        // Second pass through the callback form: one redisplay request per key, whatever its
        // effect.
        start(modifiers);
        viewOnSpecial(k.code, 3, 4);
        EXPECT_EQ(fakeRedisplayCount(), 1) << what;
      }
}

TEST_F(ToolkitKeys, OtherSpecialKeysAreDeclinedButStillSetTheMode) {
  // The list covers keys past the six, freeglut's codes for the modifier keys themselves, and
  // values outside the usual range (0, -1, one below Left).
  const int codes[] = {GLUT_KEY_F1,
                       GLUT_KEY_F12,
                       GLUT_KEY_LEFT - 1,
                       GLUT_KEY_HOME,
                       GLUT_KEY_END,
                       GLUT_KEY_INSERT,
                       GLUT_KEY_SHIFT_L,
                       GLUT_KEY_SHIFT_R,
                       GLUT_KEY_CTRL_L,
                       GLUT_KEY_CTRL_R,
                       GLUT_KEY_ALT_L,
                       GLUT_KEY_ALT_R,
                       GLUT_KEY_NUM_LOCK,
                       0,
                       -1};
  for (int modifiers = 0; modifiers < 16; ++modifiers)
    for (int code : codes) {
      const std::string what =
          "key " + std::to_string(code) + " modifiers " + std::to_string(modifiers);
      start(modifiers);
      EXPECT_EQ(viewSpecialKey(code, 0, 0), 0) << what;
      expectAngles(view(), {35, 20, 0}, what);
      expectPointerUntouched(view(), false, what);
      EXPECT_EQ(view().mode, viewModeFromModifiers(modifiers)) << what;

      start(modifiers);
      viewOnSpecial(code, 0, 0);
      // Declined keys request no redisplay, even though the mode was stored.
      EXPECT_EQ(fakeRedisplayCount(), 0) << what;
    }
}

TEST_F(ToolkitKeys, OneHundredEightyLetterTurnsMakeAFullTurn) {
  // 35 + 180 * 2 = 395: the angle keeps adding past 360.
  for (int i = 0; i < 180; ++i) viewKey('x', 0, 0);
  EXPECT_EQ(view().keyAngleX, 395.0f);  // never wrapped
}

TEST_F(ToolkitKeys, PresetsSetRatherThanToggle) {
  // SetUp's start(0) has already run, so the modifiers are set directly here.
  fakeSetModifiers(GLUT_ACTIVE_CTRL);
  viewSpecialKey(GLUT_KEY_DOWN, 0, 0);
  // Under toggling, the second press would leave something other than the preset; the angles must
  // stay {180, 0, 0}.
  viewSpecialKey(GLUT_KEY_DOWN, 0, 0);
  expectAngles(view(), {180, 0, 0}, "Ctrl+Down twice");
}

using ToolkitKeysDeathTest = ToolkitKeys;

// EXPECT_EXIT runs each call in a child process, so the exit ends only that child, and every
// modifier combination gets its own child.
TEST_F(ToolkitKeysDeathTest, EscapeEndsTheProcessWithStatusZeroWhateverTheModifiers) {
  for (int modifiers = 0; modifiers < 16; ++modifiers) {
    fakeSetModifiers(modifiers);
    EXPECT_EXIT(viewKey(27, 0, 0), testing::ExitedWithCode(0), "") << "modifiers " << modifiers;
  }
}

TEST_F(ToolkitKeysDeathTest, EscapeReleasedEndsTheProcessAndOtherReleasesDoNothing) {
  // Escape's exit happens only in a child; the parent's view is untouched, so the releases after
  // it are measured from the state start() gave.
  EXPECT_EXIT(viewOnKeyUp(27, 0, 0), testing::ExitedWithCode(0), "");
  const ViewState before = view();
  for (unsigned char key : {'x', 'X', ' ', '+', 'q', '\r'}) viewOnKeyUp(key, 0, 0);
  expectAngles(view(), {before.keyAngleX, before.keyAngleY, before.keyAngleZ}, "other releases");
  // Counted since SetUp's reset, so both the Escape release in the parent and the six others must
  // request nothing.
  EXPECT_EQ(fakeRedisplayCount(), 0);
}
