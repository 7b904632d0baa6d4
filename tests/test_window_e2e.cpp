// The built program under a virtual X server, driven with real X key events.
#include "initial_view.h"
#include "viewer_session.h"

#include <gtest/gtest.h>

// Xlib last: its macros (None, Bool) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

TEST(ProgramWindow, OpensTitledAtItsPlaceAndShowsTheRing) {
  ViewerSession viewer;
  ASSERT_NO_FATAL_FAILURE(expectFirstWindow(viewer));
  EXPECT_TRUE(isBlackAt(viewer.first, 2, 2));
  EXPECT_TRUE(isBlackAt(viewer.first, 297, 197));
}

TEST(ProgramWindow, PlusAndMinusChangeTheNumberOfCubes) {
  ViewerSession viewer;
  ASSERT_NE(viewer.window, 0u) << viewer.program.errorOutput();
  ASSERT_EQ(viewer.first.width, 300);

  for (int i = 0; i < 6; ++i) xdriver::typeKey(viewer.display(), "minus");
  // Down to one cube: only the one on the x axis is left.
  const auto oneCube = viewer.steady([](const xdriver::Image &now) {
    for (int i = 1; i < 7; ++i) {
      const WindowPoint c = initialCubeCentre(i, 7);
      if (!isBlackAt(now, c.x, c.y)) return false;
    }
    return true;
  });
  ASSERT_EQ(oneCube.width, 300) << "the ring never came down to one cube";
  const WindowPoint only = initialCubeCentre(0, 1);
  EXPECT_GT(redAt(oneCube, only.x, only.y), 60);

  // "-" at one cube changes nothing; "+" six times brings back the first picture exactly.
  xdriver::typeKey(viewer.display(), "minus");
  for (int i = 0; i < 6; ++i) xdriver::typeKey(viewer.display(), "plus");
  EXPECT_TRUE(viewer.shows(viewer.first));
  EXPECT_TRUE(viewer.program.running());
}

// Docks match a window with its desktop entry by its class.
TEST(ProgramWindow, CarriesTheClassItsDesktopEntryNames) {
  ViewerSession viewer;
  ASSERT_NE(viewer.window, 0u) << viewer.program.errorOutput();
  XClassHint hint{};
  ASSERT_TRUE(xdriver::waitUntil(
      [&] { return XGetClassHint(viewer.display(), viewer.window, &hint) != 0; }));
  EXPECT_STREQ(hint.res_name, "ncubes");
  EXPECT_STREQ(hint.res_class, "ncubes");
  XFree(hint.res_name);
  XFree(hint.res_class);
}
