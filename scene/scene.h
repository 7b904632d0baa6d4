#pragma once
// The scene program's own functions: the frame, its keys, the cube ring and the axes.
#include <cstdint>
#include <cstdio>
#include <string>

// What the command line asks for: the program's own options, read before GLUT sees any.
enum SceneRequest { RequestRun, RequestHelp, RequestVersion };

// --help or -h, or --version, wherever it stands but as the value of -display or -geometry;
// the first one wins. Anything else is GLUT's: RequestRun.
SceneRequest sceneCommandLineRequest(int argc, char **argv);

// The help text: what the program is, its command line and its controls.
std::string sceneHelpText();

// Prints the help or the version to `out`; returns the exit status, 1 when writing failed.
int sceneAnswerRequest(SceneRequest request, FILE *out);

// Start-up before the callbacks: GLUT initialised from the command line, the program's window
// ("n cubes", 300 x 200 at 50, 50) created and current, lights and render state set, the quit
// menu attached, the view's base box and pan factor given.
void sceneOpenWindow(int *argc, char **argv);

// Gives the current window the X class `name` (WM_CLASS, instance and class alike), which
// desktop entries name as StartupWMClass; does nothing where GLUT is not on X.
void sceneSetWindowClass(const char *name);

// Registers the program's reshape, keyboard, special-key, motion, mouse and display callbacks.
void sceneRegisterCallbacks();

// GLUT display callback: draws one frame.
void sceneDisplay();

// GLUT keyboard callback: offers the key to the viewer toolkit, then to the scene's keys.
void sceneKeyboard(unsigned char key, int x, int y);

// The scene's own keys (space, '+', '-'): returns 1 when the key was one of them.
int sceneKey(unsigned char key);

// Number of cubes in the ring, and whether the grid is shown (0 or 1).
int32_t sceneCubeCount();
int sceneGridShown();

// Lights and render state, once after the window exists; also sets the first view's angles.
void sceneSetupRendering();

// Angle of cube i of a ring of n, in degrees about z.
float sceneRingAngle(int32_t i, int32_t n);

// The ring of n cubes, as red wireframes and as lit half-transparent solids.
void sceneDrawCubes(int32_t n);
void sceneDrawWireRing(int32_t n);
void sceneDrawSolidRing(int32_t n);

// The three labelled unit axes, and the grid in the z = 0 plane when it is shown.
void sceneDrawAxes();
