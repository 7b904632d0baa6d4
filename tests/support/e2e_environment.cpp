#include "e2e_environment.h"

#include <cstdlib>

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
  return environment;
}

}  // namespace

const E2eEnvironment &e2eEnvironment() {
  static const E2eEnvironment environment = fromEnvironment();
  return environment;
}
