// The built program under a virtual X server, driven with real X key events.
#include "initial_view.h"
#include "viewer_session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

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

namespace {

// The window titled `title` anywhere in the tree under `parent` (a window manager puts the
// program's window into a frame of its own), or 0.
Window findNested(Display *display, Window parent, const char *title) {
  Window root, above, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root, &above, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char *name = nullptr;
    if (XFetchName(display, children[i], &name) && name && std::strcmp(name, title) == 0)
      found = children[i];
    if (name) XFree(name);
    if (!found) found = findNested(display, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

// Docks match a window with its desktop entry, and window managers apply their rules, by the
// class they read when they take the window on: the program's must be there by then.
TEST(ProgramWindow, WindowManagersKnowItByItsClassFromTheStart) {
  xdriver::VirtualDisplay screen(800, 600);
  Display *display = screen.display();
  const std::string rules = testing::TempDir() + "openbox-ncubes-rule.xml";
  {
    std::ofstream file(rules);
    file << "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
            "<applications><application class=\"ncubes\">"
            "<position force=\"yes\"><x>400</x><y>300</y></position>"
            "</application></applications>\n</openbox_config>\n";
  }
  xdriver::Program manager(screen, {"/usr/bin/openbox", "--config-file", rules});
  const Atom selection = XInternAtom(display, "WM_S0", False);
  ASSERT_TRUE(xdriver::waitUntil([&] { return XGetSelectionOwner(display, selection) != 0; }))
      << manager.errorOutput();

  xdriver::Program program(screen, {NCUBES_PROGRAM});
  Window window = 0;
  ASSERT_TRUE(xdriver::waitUntil([&] {
    window = findNested(display, DefaultRootWindow(display), "n cubes");
    return window != 0 && xdriver::isViewable(display, window);
  })) << program.errorOutput();

  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(display, window, &hint));
  EXPECT_STREQ(hint.res_name, "ncubes");
  EXPECT_STREQ(hint.res_class, "ncubes");
  XFree(hint.res_name);
  XFree(hint.res_class);
  // The rule for the class put the frame at (400, 300) instead of the program's (50, 50).
  EXPECT_TRUE(xdriver::waitUntil([&] {
    const xdriver::Geometry g = xdriver::geometry(display, window);
    return g.x >= 400 && g.x < 450 && g.y >= 300 && g.y < 350;
  })) << "the window manager did not see the class in time";
  EXPECT_TRUE(program.running());
}
