#pragma once
// How this run of the end-to-end suite is set up, from the environment CTest gives it, read in
// this one place:
//   NCUBES_E2E_SESSION           the desktop the program runs on: bare (the default), openbox
//                                or weston (see desktop.h)
//   NCUBES_E2E_RECORD_PICTURES   a directory to write every picture the tests accept to
//   NCUBES_E2E_COMPARE_PICTURES  a directory of pictures the same tests recorded on another
//                                desktop, which this run's pictures must equal
#include "desktop.h"

#include <string>

struct E2eEnvironment {
  xdriver::DesktopKind desktop = xdriver::DesktopKind::Bare;
  std::string recordPictures;
  std::string comparePictures;
};

// Read once, on the first call; throws std::invalid_argument for a desktop nobody knows.
const E2eEnvironment &e2eEnvironment();
