// The built program at rest: once its first frame is shown it waits for events and does nothing.
#include "viewer_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

constexpr auto kQuietSpell = std::chrono::seconds(3);
constexpr double kSchedulerNoise = 0.020;  // seconds of processor time allowed over the spell

}  // namespace

TEST(ProgramAtRest, UsesNoProcessorTimeWithoutInput) {
  ViewerSession viewer;
  ASSERT_NE(viewer.window, 0u) << viewer.program.errorOutput();
  ASSERT_EQ(viewer.first.width, 300) << "no first frame";
  const double before = viewer.program.cpuSeconds();
  ASSERT_GE(before, 0.0);
  // The spell itself is what is measured: there is no event to wait for.
  std::this_thread::sleep_for(kQuietSpell);
  const double used = viewer.program.cpuSeconds() - before;
  EXPECT_LE(used, kSchedulerNoise) << "seconds of processor time with no input";
  EXPECT_TRUE(viewer.program.running());
}
