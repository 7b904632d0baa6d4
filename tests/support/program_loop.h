#pragma once
// The program itself inside a test binary: its own main, start-up and callbacks, with GLUT's
// event loop pumped by the tests while real X input arrives through the driver.
//
// The binary is linked from the program's main.cpp with the linker's --wrap for a few GLUT
// calls: glutInit first starts a private Xvfb and points DISPLAY at it; the callback
// registrations put counting trampolines in front of the program's callbacks; glutSwapBuffers
// counts frames; glutMainLoop, once the first frame is shown, runs the tests instead of
// GLUT's loop and then ends the process. The program ending by itself while the tests run (Esc
// reaching it) fails the run.
#include "xdriver.h"

#include <viewer/viewer.h>

#include <functional>

// The program's GLUT callbacks, as they are registered.
enum class Callback { Reshape, Keyboard, Special, Motion, Mouse, Display, Menu, MenuStatus, Kinds };

// How many times the program's callback of that kind has been called.
int callbackCalls(Callback kind);

// How many frames the program has swapped to the screen.
int framesShown();

// Whether the pop-up menu is open: the last menu status the program was given was "in use".
bool menuInUse();

// The view as the program's start-up left it, at its first frame.
const ViewState &viewAtStart();

// True while one of the program's callbacks runs.
bool insideProgramCallback();

// The driver's connection to the private X server, and the program's window there.
Display *driverDisplay();
Window programWindow();

// Runs GLUT's loop, one pass at a time, until `done` or the driver's patience runs out.
bool pumpUntil(const std::function<bool()> &done);

// Lets every event sent so far reach the program and every redraw it asked for happen.
void settle();

// Sends input with `send` and returns once the program's callback of the given kind has been
// called for it and the program has settled; true when that callback came.
bool deliver(Callback kind, const std::function<void()> &send);
