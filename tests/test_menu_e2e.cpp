// The right-button menu of the built program, driven with real X pointer events.
#include "e2e_environment.h"
#include "menu_text.h"
#include "viewer_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

constexpr int kMenuAtX = 150, kMenuAtY = 100;  // where the right button is pressed, in the window
constexpr int kOnEntryX = 20, kOnEntryY = 12;  // a point of the only entry, in the menu
constexpr int kOutsideX = 20, kOutsideY = 20;  // a point of the window away from the menu

// "Quitter" as the menu's font draws it, drawn once on a bare server of its own: a window of
// the test's on the session's display would take the keyboard focus from the program's, and in
// a Wayland session nothing gives it back when that window goes, so the next key would reach
// no one.
xdriver::Image quitterInk() {
  static const xdriver::Image ink = [] {
    const xdriver::VirtualDisplay screen;
    return menuTextInk(screen.name(), "Quitter", e2eEnvironment().menuFont);
  }();
  return ink;
}

// Presses the right button at (kMenuAtX, kMenuAtY) and holds it; returns the menu window that
// opens, or 0 when none does.
Window pressForMenu(const ViewerSession &viewer) {
  xdriver::movePointer(viewer.display(), viewer.window, kMenuAtX, kMenuAtY);
  xdriver::pressButton(viewer.display(), 3);
  return xdriver::findWindow(viewer.display(), "freeglut menu");
}

// Opens the menu with a right press and release at (kMenuAtX, kMenuAtY), leaving the pointer
// there, at the menu's corner, off its entry; returns the menu window, or 0 when none opened.
Window openMenu(const ViewerSession &viewer) {
  const Window menu = pressForMenu(viewer);
  xdriver::releaseButton(viewer.display(), 3);
  return menu;
}

void clickButton(const ViewerSession &viewer, int button) {
  xdriver::pressButton(viewer.display(), button);
  xdriver::releaseButton(viewer.display(), button);
}

// The menu once freeglut has drawn all of it, a piece at a time: its one entry reads `text`
// (as drawn by menuTextInk), and nothing else is written in it, in a picture `wanted` accepts.
// Empty when that never shows.
xdriver::Image drawnMenu(
    const ViewerSession &viewer, Window menu, const xdriver::Image &text,
    const std::function<bool(const xdriver::Image &)> &wanted = [](const xdriver::Image &) {
      return true;
    }) {
  return xdriver::waitForSettled(viewer.display(), menu, [&](const xdriver::Image &now) {
    return entryInkOf(now) == text && wanted(now);
  });
}

}  // namespace

TEST(QuitMenu, RightClickOpensItWithQuitterWhichEndsTheProgramWithStatusZero) {
  ViewerSession viewer;
  ASSERT_NE(viewer.window, 0u) << viewer.program.errorOutput();
  const xdriver::Image quitter = quitterInk();
  ASSERT_GT(quitter.width, 0);

  const Window menu = openMenu(viewer);
  ASSERT_NE(menu, 0u) << "no menu opened";
  const xdriver::Geometry window = xdriver::geometry(viewer.display(), viewer.window);
  const xdriver::Geometry opened = xdriver::geometry(viewer.display(), menu);
  EXPECT_EQ(opened.x, window.x + kMenuAtX);
  EXPECT_EQ(opened.y, window.y + kMenuAtY);

  // Drawn with the pointer still: a menu that waits for the pointer to move shows black.
  const xdriver::Image still = drawnMenu(viewer, menu, quitter);
  if (still.width == 0) {
    const xdriver::Image ink = entryInkOf(xdriver::capture(viewer.display(), menu));
    FAIL() << "with the pointer still, the menu shows no \"Quitter\" alone: its text is "
           << ink.width << " x " << ink.height << " pixels, \"Quitter\" " << quitter.width << " x "
           << quitter.height;
  }
  viewer.checkpoint(still, menu);

  // On the entry, it is highlighted before the click chooses it.
  xdriver::movePointer(viewer.display(), menu, kOnEntryX, kOnEntryY);
  const xdriver::Image highlighted =
      drawnMenu(viewer, menu, quitter, [&](const xdriver::Image &now) { return now != still; });
  ASSERT_GT(highlighted.width, 0) << "the entry was never highlighted under the pointer";
  viewer.checkpoint(highlighted, menu);

  clickButton(viewer, 1);
  int status = -1;
  ASSERT_TRUE(viewer.program.waitExit(&status)) << "still running after choosing the entry";
  EXPECT_EQ(status, 0) << viewer.program.errorOutput();
}

TEST(QuitMenu, DismissingItChangesNothing) {
  ViewerSession viewer;
  ASSERT_NE(viewer.window, 0u) << viewer.program.errorOutput();
  ASSERT_EQ(viewer.first.width, 300);
  const xdriver::Image quitter = quitterInk();
  ASSERT_GT(quitter.width, 0);

  // Clicks away from the menu, each closing it without choosing: one above and left of it, and
  // one as far right of and below it as the window lies from the screen's corner, where a click
  // in the window's coordinates, taken for the screen's, would land on the entry.
  const xdriver::Geometry window = xdriver::geometry(viewer.display(), viewer.window);
  const struct {
    int x, y;
  } clicks[] = {{kOutsideX, kOutsideY},
                {window.x + kMenuAtX + kOnEntryX, window.y + kMenuAtY + kOnEntryY}};
  for (const auto &click : clicks) {
    SCOPED_TRACE("a click at " + std::to_string(click.x) + "," + std::to_string(click.y) +
                 " in the window");
    const Window menu = openMenu(viewer);
    ASSERT_NE(menu, 0u) << "no menu opened";
    ASSERT_GT(drawnMenu(viewer, menu, quitter).width, 0) << "the menu was never drawn";
    const xdriver::Geometry opened = xdriver::geometry(viewer.display(), menu);
    const int onScreenX = window.x + click.x, onScreenY = window.y + click.y;
    ASSERT_TRUE(click.x < window.width && click.y < window.height &&
                (onScreenX < opened.x || onScreenX >= opened.x + opened.width ||
                 onScreenY < opened.y || onScreenY >= opened.y + opened.height))
        << "the click is not in the window away from the menu";

    xdriver::movePointer(viewer.display(), viewer.window, click.x, click.y);
    clickButton(viewer, 1);
    EXPECT_TRUE(xdriver::waitUntil([&] { return !xdriver::isViewable(viewer.display(), menu); }))
        << "the menu stayed open";
    ASSERT_TRUE(viewer.program.running()) << "the program ended";
    EXPECT_TRUE(viewer.shows(viewer.first));
  }

  // The program still answers keys.
  xdriver::typeKey(viewer.display(), "x");
  EXPECT_NE(viewer.changedFrom(viewer.first), viewer.first);
  EXPECT_TRUE(viewer.program.running());
}

// As menus are chosen on X desktops: the right button pressed, the pointer moved onto the entry
// with the button held, and let go there. The press alone opens the menu and a release where it
// was pressed, at the menu's corner, leaves it open; the release on the entry chooses it.
TEST(QuitMenu, PressMoveOntoQuitterAndReleaseEndsTheProgramWithStatusZero) {
  ViewerSession viewer;
  ASSERT_NE(viewer.window, 0u) << viewer.program.errorOutput();
  const xdriver::Image quitter = quitterInk();
  ASSERT_GT(quitter.width, 0);

  const Window menu = pressForMenu(viewer);
  ASSERT_NE(menu, 0u) << "no menu opened";
  const xdriver::Image still = drawnMenu(viewer, menu, quitter);
  ASSERT_GT(still.width, 0) << "the menu was never drawn";

  xdriver::movePointer(viewer.display(), menu, kOnEntryX, kOnEntryY);
  ASSERT_GT(
      drawnMenu(viewer, menu, quitter, [&](const xdriver::Image &now) { return now != still; })
          .width,
      0)
      << "the entry was never highlighted under the pointer";
  xdriver::releaseButton(viewer.display(), 3);
  int status = -1;
  ASSERT_TRUE(viewer.program.waitExit(&status))
      << "still running after the right button was let go on the entry";
  EXPECT_EQ(status, 0) << viewer.program.errorOutput();
}

// A right click without a move leaves the menu open, and a second click on the entry, with
// either button, chooses it.
TEST(QuitMenu, ClickThenClickOnQuitterWithEitherButtonEndsTheProgram) {
  for (const int button : {1, 3}) {
    SCOPED_TRACE("the second click with button " + std::to_string(button));
    ViewerSession viewer;
    ASSERT_NE(viewer.window, 0u) << viewer.program.errorOutput();
    const xdriver::Image quitter = quitterInk();
    const Window menu = openMenu(viewer);
    ASSERT_NE(menu, 0u) << "no menu opened";
    ASSERT_GT(drawnMenu(viewer, menu, quitter).width, 0) << "the menu was never drawn";
    ASSERT_TRUE(xdriver::isViewable(viewer.display(), menu)) << "the click closed the menu";
    ASSERT_TRUE(viewer.program.running());

    xdriver::movePointer(viewer.display(), menu, kOnEntryX, kOnEntryY);
    clickButton(viewer, button);
    int status = -1;
    ASSERT_TRUE(viewer.program.waitExit(&status)) << "still running after the click on the entry";
    EXPECT_EQ(status, 0) << viewer.program.errorOutput();
  }
}

// The right button pressed, moved away from the menu and let go chooses nothing: in the window
// above and left of the menu, and as far right of and below it as the window lies from the
// screen's corner, where the release's window coordinates, taken for the screen's, fall on the
// entry. The program runs on, its picture unchanged.
TEST(QuitMenu, PressMoveAwayAndReleaseChoosesNothing) {
  ViewerSession viewer;
  ASSERT_NE(viewer.window, 0u) << viewer.program.errorOutput();
  const xdriver::Image quitter = quitterInk();
  const xdriver::Geometry window = xdriver::geometry(viewer.display(), viewer.window);
  const struct {
    int x, y;
  } releases[] = {{kOutsideX, kOutsideY},
                  {window.x + kMenuAtX + kOnEntryX, window.y + kMenuAtY + kOnEntryY}};
  for (const auto &release : releases) {
    SCOPED_TRACE("a release at " + std::to_string(release.x) + "," + std::to_string(release.y) +
                 " in the window");
    ASSERT_TRUE(release.x < window.width && release.y < window.height);
    const Window menu = pressForMenu(viewer);
    ASSERT_NE(menu, 0u) << "no menu opened";
    ASSERT_GT(drawnMenu(viewer, menu, quitter).width, 0) << "the menu was never drawn";
    xdriver::movePointer(viewer.display(), viewer.window, release.x, release.y);
    xdriver::releaseButton(viewer.display(), 3);
    // Then a click away closes the menu, if the release left it open, choosing nothing either.
    clickButton(viewer, 1);
    EXPECT_TRUE(xdriver::waitUntil([&] { return !xdriver::isViewable(viewer.display(), menu); }))
        << "the menu stayed open";
    ASSERT_TRUE(viewer.program.running()) << "the program ended";
    EXPECT_TRUE(viewer.shows(viewer.first));
  }
}
