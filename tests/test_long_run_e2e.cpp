// The built program under a long run of random real X input, and with a ring of 20,000 cubes:
// afterwards it still answers, has not grown, rests without using the processor, and counting
// the cubes back down brings back exactly the pictures it started from.
#include "initial_view.h"
#include "viewer_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using xdriver::Alt;
using xdriver::Ctrl;
using xdriver::Image;
using xdriver::NoModifier;
using xdriver::Shift;

constexpr uint32_t kSeed = 20240611;
constexpr int kWarmUpEvents = 500;  // X events before the memory is first measured
constexpr int kRunEvents = 3000;    // X events of the run proper
constexpr int kScreenWidth = 640, kScreenHeight = 480;  // the driver's virtual display
constexpr int kWindowX = 50, kWindowY = 50;             // where the program puts its window
constexpr int kWindowWidth = 300, kWindowHeight = 200;
constexpr int kMaxWidth = kScreenWidth - kWindowX;  // the window stays on the screen
constexpr int kMaxHeight = kScreenHeight - kWindowY;
constexpr int kMinSide = 1;       // down to a single pixel
constexpr int kMaxDragSteps = 6;  // motion events per drag
// Resident memory may grow by this much over the run. Allocator slack and caches take up to
// 1.5 MiB; GL objects made anew for every frame take many times the bound (a font built for
// every label: 20 MiB). Heap blocks lost on the way are the sanitized build's to find.
constexpr long kMemoryGrowthKiB = 4096;
#if defined(__SANITIZE_ADDRESS__)
#define NCUBES_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NCUBES_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef NCUBES_ADDRESS_SANITIZER
// AddressSanitizer holds freed memory back (its quarantine, 256 MiB by default) to catch uses
// after free, so a sanitized program grows by what it frees until that fills.
constexpr long kSanitizerQuarantineKiB = 256 * 1024;
#else
constexpr long kSanitizerQuarantineKiB = 0;
#endif
constexpr auto kSettled = std::chrono::milliseconds(150);  // no processor time for this long
constexpr auto kQuietSpell = std::chrono::seconds(2);
constexpr double kSchedulerNoise = 0.020;  // seconds of processor time allowed over the spell
constexpr size_t kShownOutput = 1000;      // characters of the program's complaints shown

// Waits until the program has worked through its input: it used no processor time for a while.
bool waitUntilSettled(const xdriver::Program &program) {
  double last = program.cpuSeconds();
  auto quietSince = Clock::now();
  return xdriver::waitUntil([&] {
    const double now = program.cpuSeconds();
    if (now != last) {
      last = now;
      quietSince = Clock::now();
    }
    return Clock::now() - quietSince >= kSettled;
  });
}

// Processor time the program uses over a spell without input, in seconds.
double idleProcessorTime(const xdriver::Program &program) {
  const double before = program.cpuSeconds();
  // The spell itself is what is measured: there is no event to wait for.
  std::this_thread::sleep_for(kQuietSpell);
  return program.cpuSeconds() - before;
}

// Random keys, drags, wheel turns and resizes sent to the program's window as real X events.
// Pan and zoom drags come in pairs, the second retracing the first backwards, so that the
// ring, wherever the turns leave it, stays in view and the program's answers stay visible.
class RandomInput {
 public:
  RandomInput(ViewerSession &viewer, uint32_t seed) : viewer_(viewer), random_(seed) {}

  int sent() const { return sent_; }

  // Sends random input until at least `events` more X events have gone out.
  void send(int events) {
    const int until = sent_ + events;
    while (sent_ < until) {
      const int kind = below(20);
      if (kind < 8)
        key();
      else if (kind < 18)
        drag();
      else if (kind < 19)
        wheel();
      else
        resize(kMinSide + below(kMaxWidth - kMinSide + 1),
               kMinSide + below(kMaxHeight - kMinSide + 1));
    }
  }

  // Resizes the window once the program has handled everything sent before, and waits until
  // it has taken the new size in. A press reads the window's width from the server but the
  // projection from the last reshape, which GLUT calls only after the events it already has;
  // a pan pressed in between would mix two sizes and not retrace.
  void resize(int width, int height) {
    if (width == width_ && height == height_) return;
    waitUntilSettled(viewer_.program);
    xdriver::resize(display(), viewer_.window, width, height);
    ++sent_;
    width_ = width;
    height_ = height;
    waitUntilSettled(viewer_.program);
  }

 private:
  Display *display() const { return viewer_.display(); }
  int below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

  unsigned modifiers() {
    const unsigned sets[] = {NoModifier, Shift,      Shift | Ctrl, Ctrl,
                             Alt,        Ctrl | Alt, Shift | Alt,  Shift | Ctrl | Alt};
    return sets[below(8)];
  }

  static int count(unsigned modifiers) {
    return ((modifiers & Shift) != 0) + ((modifiers & Ctrl) != 0) + ((modifiers & Alt) != 0);
  }

  // A point inside the window, or anywhere on the screen, in window coordinates.
  std::pair<int, int> inside() { return {below(width_), below(height_)}; }
  std::pair<int, int> anywhere() {
    return {below(kScreenWidth) - kWindowX, below(kScreenHeight) - kWindowY};
  }

  void pointerTo(std::pair<int, int> at) {
    xdriver::movePointer(display(), viewer_.window, at.first, at.second);
    ++sent_;
  }

  // Any key but Esc, with any modifiers, the pointer in the window so that the key goes there.
  void key() {
    static const char *const keys[] = {"x",     "X",      "y",           "Y",    "z",    "Z",
                                       "space", "KP_Add", "KP_Subtract", "a",    "Left", "Right",
                                       "Up",    "Down",   "Prior",       "Next", "Home", "F1"};
    const unsigned held = modifiers();
    const std::string name = keys[below(static_cast<int>(std::size(keys)))];
    pointerTo(inside());
    xdriver::typeKey(display(), name, held);
    const bool shifted = name == "X" || name == "Y" || name == "Z";  // typeKey adds Shift
    sent_ += 2 + 2 * count(held) + (shifted && !(held & Shift) ? 2 : 0);
  }

  // One press, motion and release, with the modifiers held throughout.
  void stroke(unsigned held, int button, const std::vector<std::pair<int, int>> &path) {
    pointerTo(path.front());
    xdriver::pressModifiers(display(), held);
    xdriver::pressButton(display(), button);
    for (size_t i = 1; i < path.size(); ++i) pointerTo(path[i]);
    xdriver::releaseButton(display(), button);
    xdriver::releaseModifiers(display(), held);
    sent_ += 2 + 2 * count(held);
  }

  // A left drag (or now and then a middle one) through far and near points, ending in the
  // window; pans and zooms are undone by the same path backwards.
  void drag() {
    const unsigned held = modifiers();
    const int button = below(6) == 0 ? 2 : 1;
    std::vector<std::pair<int, int>> path = {inside()};
    const int steps = 1 + below(kMaxDragSteps);
    for (int i = 1; i < steps; ++i) path.push_back(below(2) ? anywhere() : inside());
    path.push_back(inside());  // a press must land in the window for the retrace to start there
    stroke(held, button, path);
    const bool pansOrZooms = (held == Ctrl || held == Alt) && button == 1;
    if (pansOrZooms) stroke(held, button, {path.rbegin(), path.rend()});
  }

  // The wheel, which reaches the program as buttons 3 and 4 of the mouse callback.
  void wheel() {
    const int button = below(2) ? 4 : 5;
    pointerTo(inside());
    xdriver::pressButton(display(), button);
    xdriver::releaseButton(display(), button);
    sent_ += 2;
  }

  ViewerSession &viewer_;
  std::mt19937 random_;
  int width_ = kWindowWidth, height_ = kWindowHeight;
  int sent_ = 0;
};

}  // namespace

TEST(LongRun, ThousandsOfRandomEventsLeaveItAnsweringWithoutGrowthOrIdleWork) {
  // With -gldebug GLUT checks for GL errors after every callback and reports each one.
  ViewerSession viewer({"-gldebug"});
  ASSERT_NE(viewer.window, 0u) << viewer.program.errorOutput();
  ASSERT_EQ(viewer.first.width, kWindowWidth) << "no first frame";
  ASSERT_TRUE(waitUntilSettled(viewer.program)) << "never came to rest after the first frame";
  const double idleBefore = idleProcessorTime(viewer.program);
  EXPECT_LE(idleBefore, kSchedulerNoise) << "seconds of processor time at rest, before the run";

  // Everything the run does once, so that the memory measured next already holds it: the
  // largest window, and a first share of the random input.
  RandomInput input(viewer, kSeed);
  input.resize(kMaxWidth, kMaxHeight);
  input.resize(kWindowWidth, kWindowHeight);
  input.send(kWarmUpEvents);
  input.resize(kWindowWidth, kWindowHeight);
  ASSERT_TRUE(waitUntilSettled(viewer.program)) << "still busy after the warm-up";
  const long memoryBefore = viewer.program.residentKiB();
  ASSERT_GT(memoryBefore, 0);

  const auto start = Clock::now();
  input.send(kRunEvents);
  input.resize(kWindowWidth, kWindowHeight);
  ASSERT_TRUE(waitUntilSettled(viewer.program)) << "still busy after the run";
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const long memoryAfter = viewer.program.residentKiB();
  ASSERT_TRUE(viewer.program.running()) << viewer.program.errorOutput();
  const double idleAfter = idleProcessorTime(viewer.program);
  std::printf(
      "long run: %d X events in %.1f s; resident memory %ld KiB before, %ld KiB after; "
      "idle processor time %.3f s before, %.3f s after\n",
      input.sent(), seconds, memoryBefore, memoryAfter, idleBefore, idleAfter);
  EXPECT_LE(memoryAfter - memoryBefore, kMemoryGrowthKiB + kSanitizerQuarantineKiB)
      << "KiB of resident memory gained over the run";
  EXPECT_LE(idleAfter, kSchedulerNoise) << "seconds of processor time at rest, after the run";
  EXPECT_EQ(viewer.program.errorOutput().substr(0, kShownOutput), "") << "GL errors, or others";

  // It still answers: a key turns the picture, and Esc ends it as usual. Keys go to the window
  // under the pointer, which the last drag may have left outside.
  xdriver::movePointer(viewer.display(), viewer.window, kWindowWidth / 2, kWindowHeight / 2);
  const Image rested = viewer.capture();
  xdriver::typeKey(viewer.display(), "x");
  EXPECT_NE(viewer.changedFrom(rested), rested) << "the x key changed nothing";
  xdriver::typeKey(viewer.display(), "Escape");
  int status = -1;
  ASSERT_TRUE(viewer.program.waitExit(&status)) << "Esc did not end it";
  EXPECT_EQ(status, 0) << viewer.program.errorOutput();
}

namespace {

constexpr int kManyCubes = 20000;
constexpr int kFirstCount = 7;
constexpr int kRingSamples = 720;  // points around the ring, half a degree apart
constexpr int kLit = 60;           // red above this: a cube is drawn there
constexpr int kGreyTolerance = 8;  // levels around the grid's grey
constexpr int kGridPixels = 500;   // grey pixels that show the grid is drawn

// Sends a key `times` times, each a press and a release.
void typeRepeatedly(Display *display, const std::string &key, int times) {
  // All at once, as they are meant to pile up: waiting for a frame after each of 20,000 keys
  // would draw 200 million cubes.
  const xdriver::InputBurst burst(display);
  for (int i = 0; i < times; ++i) xdriver::typeKey(display, key);
}

int greyPixels(const Image &image) {
  int grey = 0;
  for (uint32_t p : image.pixels) {
    const int r = xdriver::red(p), g = xdriver::green(p), b = xdriver::blue(p);
    if (std::abs(r - 128) <= kGreyTolerance && std::abs(g - 128) <= kGreyTolerance &&
        std::abs(b - 128) <= kGreyTolerance)
      ++grey;
  }
  return grey;
}

// Where the ring's centre line (radius 3) lands at `degrees` about z, in the first view.
WindowPoint ringPoint(double degrees) {
  const double a = degrees * std::acos(-1.0) / 180;
  return initialViewPoint(3 * std::cos(a), 3 * std::sin(a), 0);
}

}  // namespace

TEST(ManyCubes, TwentyThousandAreAllDrawnAndCountingDownBringsBackTheFirstPictures) {
  ViewerSession viewer;
  ASSERT_NE(viewer.window, 0u) << viewer.program.errorOutput();
  ASSERT_EQ(viewer.first.width, kWindowWidth) << "no first frame";
  // Every key must arrive exactly once: a key held up on a busy machine must not repeat.
  xdriver::setKeyRepeat(viewer.display(), false);
  const std::string more = "KP_Add", fewer = "KP_Subtract";  // "+" and "-" without Shift

  typeRepeatedly(viewer.display(), fewer, kFirstCount - 1);
  const Image oneCube =
      xdriver::waitForSettled(viewer.display(), viewer.window, [](const Image &now) {
        for (int i = 1; i < kFirstCount; ++i) {
          const WindowPoint c = initialCubeCentre(i, kFirstCount);
          if (!isBlackAt(now, c.x, c.y)) return false;
        }
        return true;
      });
  ASSERT_EQ(oneCube.width, kWindowWidth) << "never came down to one cube";

  // Up to 20,000, then the grid on and off: the program takes keys in order, so once the grid
  // has come and gone every "+" has been counted, and the picture is a whole frame of them.
  const auto start = Clock::now();
  typeRepeatedly(viewer.display(), more, kManyCubes - 1);
  xdriver::typeKey(viewer.display(), "space");
  const Image withGrid = xdriver::waitForSettled(
      viewer.display(), viewer.window,
      [](const Image &now) { return greyPixels(now) > kGridPixels; }, 120);
  ASSERT_EQ(withGrid.width, kWindowWidth) << "the grid never showed";
  xdriver::typeKey(viewer.display(), "space");
  const Image many = xdriver::waitForSettled(
      viewer.display(), viewer.window, [](const Image &now) { return greyPixels(now) == 0; }, 120);
  ASSERT_EQ(many.width, kWindowWidth) << "the grid never went";

  std::printf("20,000 cubes shown %.1f s after the first \"+\"\n",
              std::chrono::duration<double>(Clock::now() - start).count());

  // The cubes now touch all the way round: the ring's centre line is red everywhere, also
  // halfway between the first picture's cubes, where it was black. A frame cut short would
  // leave part of the ring out; a count cut short shows when counting down.
  for (int i = 0; i < kRingSamples; ++i) {
    const double degrees = 360.0 * i / kRingSamples;
    const WindowPoint p = ringPoint(degrees);
    ASSERT_GT(redAt(many, p.x, p.y), kLit) << "nothing drawn at " << degrees << " degrees";
  }
  const double between = 180.0 / kFirstCount;  // halfway from cube 0 to cube 1
  EXPECT_TRUE(isBlackAt(viewer.first, ringPoint(between).x, ringPoint(between).y));

  // Counting back down shows the first picture again at 7 and the one-cube picture at 1, pixel
  // for pixel: the same program draws the same state the same way.
  typeRepeatedly(viewer.display(), fewer, kManyCubes - kFirstCount);
  EXPECT_TRUE(viewer.shows(viewer.first)) << "7 cubes again do not look like the first picture";
  typeRepeatedly(viewer.display(), fewer, kFirstCount - 1);
  EXPECT_TRUE(viewer.shows(oneCube)) << "1 cube again does not look like it did";

  xdriver::typeKey(viewer.display(), "Escape");
  int status = -1;
  ASSERT_TRUE(viewer.program.waitExit(&status)) << "Esc did not end it";
  EXPECT_EQ(status, 0) << viewer.program.errorOutput();
}
