/*
 * Parses the suite's settings from environment variables: fromEnvironment leaves each field at its
 * default when its variable is unset or empty, and e2eEnvironment keeps the result in a
 * function-local static, so only the first call parses.
 */
#include "e2e_environment.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace {

std::string variable(const char *name) {
  const char *value = std::getenv(name);
  return value ? value : "";
}

E2eEnvironment fromEnvironment() {
  E2eEnvironment environment;
  const std::string desktop = variable("NCUBES_E2E_SESSION");
  if (!desktop.empty()) environment.desktop = xdriver::desktopKind(desktop);
  environment.recordPictures = variable("NCUBES_E2E_RECORD_PICTURES");
  environment.comparePictures = variable("NCUBES_E2E_COMPARE_PICTURES");
  environment.program = variable("NCUBES_E2E_PROGRAM");
  std::istringstream launcher(variable("NCUBES_E2E_LAUNCHER"));
  // Splitting on whitespace means no launcher word can contain a space.
  for (std::string word; launcher >> word;) environment.launcher.push_back(word);
  environment.focusByClick = variable("NCUBES_E2E_FOCUS") == "click";
  const std::string at = variable("NCUBES_E2E_WINDOW_AT");
  if (!at.empty()) {
    // "10,20" sets windowX to 10 and windowY to 20; "10" scans only one number, so it throws
    // rather than leaving a half-set position.
    if (std::sscanf(at.c_str(), "%d,%d", &environment.windowX, &environment.windowY) != 2)
      throw std::invalid_argument("NCUBES_E2E_WINDOW_AT is not X,Y: " + at);
    environment.drawingAreaGiven = true;
  }
  if (variable("NCUBES_E2E_MENU_FONT") == "8x13") environment.menuFont = MenuFont::Fixed8By13;
  return environment;
}

}  // namespace

const E2eEnvironment &e2eEnvironment() {
  static const E2eEnvironment environment = fromEnvironment();
  return environment;
}
