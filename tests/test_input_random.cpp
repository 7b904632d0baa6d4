// Long random input sequences, with pointer jumps across the whole int range, never leave the
// view with a value that would wreck the picture.
#include "fake_glut_input.h"
#include "gl_window.h"
#include "view_internal.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>

namespace {

constexpr uint32_t kSeed = 20240611;
constexpr int kEvents = 100000;
constexpr unsigned char kEscape = 27;  // ends the process: left out

// Draws from a fixed-seed generator by plain arithmetic on its output, which the standard
// fixes, so the sequence is the same with every library.
class Dice {
 public:
  uint32_t below(uint32_t n) { return engine_() % n; }
  bool chance(uint32_t percent) { return below(100) < percent; }
  int anyInt() { return static_cast<int>(static_cast<int32_t>(engine_())); }
  // Mostly positions in and around the window, sometimes anywhere an int reaches.
  int position() { return chance(10) ? anyInt() : static_cast<int>(below(3000)) - 1000; }

 private:
  std::mt19937 engine_{kSeed};
};

// The first field of the view that is not finite, or that breaks the zoom's sign; empty if none.
std::string firstBadField(const ViewState &v) {
  struct Field {
    const char *name;
    float value;
  };
  const Field fields[] = {{"turnX", v.turnX},         {"turnY", v.turnY},
                          {"turnZ", v.turnZ},         {"panX", v.panX},
                          {"panY", v.panY},           {"zoom", v.zoom},
                          {"panFactor", v.panFactor}, {"keyAngleX", v.keyAngleX},
                          {"keyAngleY", v.keyAngleY}, {"keyAngleZ", v.keyAngleZ}};
  const Field *notFinite = std::find_if(std::begin(fields), std::end(fields),
                                        [](const Field &f) { return !std::isfinite(f.value); });
  if (notFinite != std::end(fields)) return notFinite->name;
  if (std::any_of(std::begin(v.projection), std::end(v.projection),
                  [](float element) { return !std::isfinite(element); }))
    return "projection";
  if (!(v.zoom > 0)) return "zoom sign";
  return "";
}

}  // namespace

TEST(RandomInput, KeepsEveryViewFieldFiniteAndZoomPositive) {
  resetToFirstFrame();
  Dice dice;
  for (int i = 0; i < kEvents; ++i) {
    fakeSetModifiers(static_cast<int>(dice.below(16)));  // Shift, Ctrl, Alt and Num Lock
    const uint32_t kind = dice.below(100);
    std::string event;
    if (kind < 20) {
      const int button = dice.chance(70) ? GLUT_LEFT_BUTTON : static_cast<int>(dice.below(5));
      const int state = dice.chance(50) ? GLUT_DOWN : GLUT_UP;
      viewOnMouse(button, state, dice.position(), dice.position());
      event = "button " + std::to_string(button);
    } else if (kind < 70) {
      viewOnMotion(dice.position(), dice.position());
      event = "motion";
    } else if (kind < 85) {
      unsigned char key = static_cast<unsigned char>(dice.below(256));
      if (key == kEscape) key = 'x';
      viewKey(key, dice.position(), dice.position());
      event = "key " + std::to_string(key);
    } else if (kind < 95) {
      const int key = static_cast<int>(dice.below(130));
      viewOnSpecial(key, dice.position(), dice.position());
      event = "special key " + std::to_string(key);
    } else {
      // New projections for the next button event to read, down to a collapsed window.
      viewOnReshape(static_cast<int>(dice.below(100000)), static_cast<int>(dice.below(100000)));
      event = "reshape";
    }
    const std::string bad = firstBadField(viewer_detail::view);
    ASSERT_EQ(bad, "") << "after event " << i << ", " << event;
  }
  resetToFirstFrame();
}
