#pragma once
// A display number no X server answers on, for tests of a program that cannot reach its
// display.
#include <sys/stat.h>

#include <string>

// Well above what virtual displays here pick: they take the lowest free number.
constexpr int kFirstUnusedDisplay = 32000;

// The first display number from kFirstUnusedDisplay on with no socket and no lock file, as
// ":N".
inline std::string unusedDisplay() {
  for (int n = kFirstUnusedDisplay;; ++n) {
    struct stat info;
    const std::string number = std::to_string(n);
    if (stat(("/tmp/.X11-unix/X" + number).c_str(), &info) != 0 &&
        stat(("/tmp/.X" + number + "-lock").c_str(), &info) != 0)
      return ":" + number;
  }
}
