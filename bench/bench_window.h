#pragma once
// The program's window for benchmarks: 300 x 200, double-buffered RGB with depth, set up as the
// program sets itself up, on the display the benchmark is given or on a private Xvfb.
#include <string>

// Opens the window and returns once it is shown and its first reshape has set the projection.
// Without a DISPLAY (or -display argument) it starts its own virtual X server first. Mesa's
// LP_NUM_THREADS is set to 0 unless the caller's environment sets it: single-threaded
// rendering is the repeatable one on a shared machine.
void benchOpenWindow(int *argc, char **argv);

// The LP_NUM_THREADS the window's renderer started with.
const std::string &benchRendererThreads();

// Draws `frames` frames with the program's display callback, each finished with glFinish.
void benchDrawFrames(int frames);

// Stops the private X server, if one was started, and ends the process with `status`.
[[noreturn]] void benchExit(int status);
