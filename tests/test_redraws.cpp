// The running program draws a frame only for events it consumes: one per such event, none for
// the others. Real X input reaches its real event loop; frames are counted at the swap.
#include "program_loop.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using xdriver::Shift;

struct Case {
  const char *event;
  Callback handler;                    // the callback the event reaches
  std::function<void(Display *)> set;  // brings the program to where the event matters
  std::function<void(Display *)> send;
  std::function<void(Display *)> undo;  // puts the program back, uncounted
  int frames;
};

void nothing(Display * /*display*/) {}

void pointerAt(int x, int y) { xdriver::movePointer(driverDisplay(), programWindow(), x, y); }

}  // namespace

TEST(Redraws, OnlyConsumedEventsDrawAndEachDrawsOneFrame) {
  const Case cases[] = {
      {"a key outside every table", Callback::Keyboard, nothing,
       [](Display *d) { xdriver::typeKey(d, "a"); }, nothing, 0},
      {"F1", Callback::Special, nothing, [](Display *d) { xdriver::typeKey(d, "F1"); }, nothing, 0},
      {"a plain left press", Callback::Mouse, nothing,
       [](Display *d) { xdriver::pressButton(d, 1); },
       [](Display *d) { xdriver::releaseButton(d, 1); }, 0},
      {"x, a toolkit key", Callback::Keyboard, nothing,
       [](Display *d) { xdriver::typeKey(d, "x"); }, [](Display *d) { xdriver::typeKey(d, "X"); },
       1},
      {"space, a scene key", Callback::Keyboard, nothing,
       [](Display *d) { xdriver::typeKey(d, "space"); },
       [](Display *d) { xdriver::typeKey(d, "space"); }, 1},
      {"the left arrow", Callback::Special, nothing,
       [](Display *d) { xdriver::typeKey(d, "Left"); },
       [](Display *d) { xdriver::typeKey(d, "Right"); }, 1},
      {"a left press with Shift", Callback::Mouse, nothing,
       [](Display *d) {
         xdriver::pressModifiers(d, Shift);
         xdriver::pressButton(d, 1);
       },
       [](Display *d) {
         xdriver::releaseButton(d, 1);
         xdriver::releaseModifiers(d, Shift);
       },
       1},
      {"a motion in a Shift drag", Callback::Motion,
       [](Display *d) {
         xdriver::pressModifiers(d, Shift);
         xdriver::pressButton(d, 1);
       },
       [](Display *) { pointerAt(170, 110); },
       [](Display *d) {
         pointerAt(150, 100);
         xdriver::releaseButton(d, 1);
         xdriver::releaseModifiers(d, Shift);
       },
       1},
  };
  Display *d = driverDisplay();
  for (const Case &c : cases) {
    pointerAt(150, 100);  // keys go to the window under the pointer
    c.set(d);
    settle();
    const int before = framesShown();
    ASSERT_TRUE(deliver(c.handler, [&] { c.send(d); })) << c.event << " never reached the program";
    EXPECT_EQ(framesShown() - before, c.frames) << "frames drawn for " << c.event;
    c.undo(d);
    settle();
  }
}
