// In steady state, after the first frame has built the font, neither a frame nor any input
// handler of the program allocates on the heap. Every allocation made inside the program's
// callbacks while real X input drives its event loop is logged and attributed by call stack.
#include "allocation_log.h"
#include "program_loop.h"

#include <GL/freeglut.h>  // glutMainLoopEvent
#include <gtest/gtest.h>

#include <cstdio>

namespace {

using xdriver::Alt;
using xdriver::Ctrl;
using xdriver::NoModifier;
using xdriver::Shift;

constexpr int kRounds = 10;         // rounds of every kind of input in steady state
constexpr int kPostedFrames = 200;  // frames asked for directly, with no input
constexpr int kDragSteps = 4;
constexpr unsigned kArrowModifiers[] = {NoModifier, Alt, Ctrl, Shift | Ctrl};
constexpr unsigned kDragModifiers[] = {Shift, Shift | Ctrl, Ctrl, Alt, Ctrl | Alt, NoModifier};

// Every key the program knows, with and without modifiers, drags in every mode and a resize:
// each consumed event draws a frame.
void everyKindOfInput() {
  Display *d = driverDisplay();
  const Window w = programWindow();
  xdriver::movePointer(d, w, 150, 100);
  settle();
  for (const char *key : {"x", "X", "y", "Y", "z", "Z", "space", "space", "plus", "minus", "a"})
    deliver(Callback::Keyboard, [&] { xdriver::typeKey(d, key); });
  for (unsigned modifiers : kArrowModifiers)
    for (const char *key : {"Left", "Right", "Up", "Down", "Prior", "Next", "F1"})
      deliver(Callback::Special, [&] { xdriver::typeKey(d, key, modifiers); });
  for (unsigned modifiers : kDragModifiers) {
    xdriver::pressModifiers(d, modifiers);
    deliver(Callback::Mouse, [&] { xdriver::pressButton(d, 1); });
    for (int step = 1; step <= kDragSteps; ++step)
      deliver(Callback::Motion,
              [&] { xdriver::movePointer(d, w, 150 + 5 * step, 100 - 3 * step); });
    for (int step = kDragSteps - 1; step >= 0; --step)
      deliver(Callback::Motion,
              [&] { xdriver::movePointer(d, w, 150 + 5 * step, 100 - 3 * step); });
    deliver(Callback::Mouse, [&] { xdriver::releaseButton(d, 1); });
    xdriver::releaseModifiers(d, modifiers);
    settle();
  }
  deliver(Callback::Reshape, [&] { xdriver::resize(d, w, 320, 240); });
  deliver(Callback::Reshape, [&] { xdriver::resize(d, w, 300, 200); });
}

}  // namespace

TEST(SteadyState, NeitherFramesNorInputHandlersAllocate) {
  // One round first: the libraries underneath set up what they keep (key maps, shader
  // variants) at their first use, outside the log.
  everyKindOfInput();
  const int framesBefore = framesShown();

  allocationLogStart(insideProgramCallback);
  for (int round = 0; round < kRounds; ++round) everyKindOfInput();
  for (int i = 0; i < kPostedFrames; ++i) {
    glutPostRedisplay();
    glutMainLoopEvent();
  }
  allocationLogStop();

  const int frames = framesShown() - framesBefore;
  EXPECT_GE(frames, kRounds * 40 + kPostedFrames) << "the input did not draw the frames expected";
  const AllocationReport report = allocationLogReport();
  std::printf("%d frames: %d allocations inside the program's callbacks, %d from its own code\n",
              frames, report.total, report.ours);
  for (const auto &[library, count] : report.byLibrary)
    std::printf("  %d made by %s\n", count, library.c_str());
  EXPECT_EQ(report.ours, 0) << report.ourStacks;
}
