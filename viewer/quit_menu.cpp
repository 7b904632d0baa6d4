// The right-button pop-up menu whose one entry ends the program.
#include "viewer.h"

#include <cstdlib>

namespace {

constexpr int kQuitEntry = 0;  // value of the "Quitter" entry

}  // namespace

void quitMenuCreate() {
  glutCreateMenu(quitMenuSelect);
  glutAddMenuEntry("Quitter", kQuitEntry);
  glutAttachMenu(GLUT_RIGHT_BUTTON);
}

void quitMenuSelect(int value) {
  if (value == kQuitEntry) std::exit(0);
}
