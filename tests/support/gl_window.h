#pragma once
// A real GLUT window on a private virtual X server, set up as the program sets up its own, for
// tests that render and read OpenGL state. The test binary's main opens it before any test runs.
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kTestWindowWidth = 300;
constexpr int kTestWindowHeight = 200;

// Puts the view, the scene state and the window size back to how the program starts.
void resetToFirstFrame();

// Pixels of the frame last shown, rows from the bottom, 0xRRGGBB.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // The reddest pixel within `radius` of (x, y), by its red channel.
  int maxRed(int x, int y, int radius = 1) const;
};

// Draws one frame with the program's display callback and returns what it swapped to the screen.
Frame renderFrame();

// What the current window's back buffer holds now, for tests that draw without swapping.
Frame readFrame();

// Opens one more window set up as the program sets up its own, waits until it shows and leaves
// it current; returns its GLUT identifier.
int openProgramWindow();

// Closes a window from openProgramWindow and makes the test window current again.
void closeProgramWindow(int window);
