#pragma once
// How this run of the end-to-end suite is set up, from the environment CTest gives it, read in
// this one place:
//   NCUBES_E2E_SESSION           the desktop the program runs on: bare (the default), openbox
//                                or weston (see desktop.h)
//   NCUBES_E2E_RECORD_PICTURES   a directory to write every picture the tests accept to
//   NCUBES_E2E_COMPARE_PICTURES  a directory of pictures the same tests recorded on another
//                                desktop, which this run's pictures must equal
// and for another build of the program than this tree's (the Windows one, under Wine):
//   NCUBES_E2E_PROGRAM           the program to start instead of this tree's
//   NCUBES_E2E_LAUNCHER          a command to start it with (words separated by spaces)
//   NCUBES_E2E_FOCUS             "click": keys reach its window only once it was clicked
//   NCUBES_E2E_WINDOW_AT         "X,Y": where its drawing area opens when asked for (50, 50)
//   NCUBES_E2E_MENU_FONT         "8x13": the font its menus are drawn in (freeglut on Windows)
#include "desktop.h"
#include "menu_text.h"

#include <string>
#include <vector>

struct E2eEnvironment {
  xdriver::DesktopKind desktop = xdriver::DesktopKind::Bare;
  std::string recordPictures;
  std::string comparePictures;
  std::string program;                // empty: this tree's own
  std::vector<std::string> launcher;  // empty: the program is started itself
  bool focusByClick = false;
  bool drawingAreaGiven = false;  // whether windowX and windowY say where the drawing area opens
  int windowX = 0, windowY = 0;
  MenuFont menuFont = MenuFont::Helvetica18;
};

// Read once, on the first call; throws std::invalid_argument for a desktop nobody knows or a
// position that is not "X,Y".
const E2eEnvironment &e2eEnvironment();
