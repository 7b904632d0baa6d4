#pragma once
// viewer: a small toolkit for interactive fixed-function OpenGL viewers on GLUT.
// Copyright (c) 2026 the ncubes authors. SPDX-License-Identifier: MIT
// (the MIT licence, whose text is in LICENSE at the top of the ncubes sources).
//
// It owns one view (key angles, pointer turns, pan and zoom), maps left-button drags with
// modifier keys and the letter, arrow and page keys to changes of that view, keeps an
// orthographic projection whose base box always fits the window, writes text labels at 3-D
// points, offers named colours and a right-button menu that quits. It knows nothing of what
// is drawn.
//
// Getting it: `cmake --install` puts this header, the static library and a CMake package in a
// prefix; a program's CMakeLists.txt then says
//
//     find_package(viewer CONFIG REQUIRED)
//     target_link_libraries(app PRIVATE viewer::viewer)   // brings OpenGL and GLUT along
//
// and its sources `#include <viewer/viewer.h>`, which also includes GLUT and OpenGL. A CMake
// project can instead take the sources in with FetchContent or add_subdirectory and link the
// same viewer::viewer: below another project they build and install the toolkit alone
// (NCUBES_INSTALL, NCUBES_BUILD_PROGRAM; docs/toolkit.md).
//
// Wiring it into a GLUT program, after glutCreateWindow:
//
//     quitMenuCreate();
//     viewSetBaseBox(-4, 4, -4, 4, -50, 50);
//     viewSetPanFactor(1.0f);
//     glutReshapeFunc(viewOnReshape);
//     glutKeyboardFunc(myKeyboard);      // calls viewKey first, see below
//     glutSpecialFunc(viewOnSpecial);
//     glutKeyboardUpFunc(viewOnKeyUp);   // Esc on its release too
//     glutMotionFunc(viewOnMotion);
//     glutMouseFunc(viewOnMouse);
//     glutDisplayFunc(myDisplay);        // viewApplyPointerTransform, viewApplyKeyRotation, draw
//
// Input handlers return 1 when they consumed an event (the view may have changed) and 0 when
// it was not theirs. They never post redisplays; the viewOn... callbacks, which keep GLUT's own
// signatures, call them and post one (glutPostRedisplay) on 1. A program with its own keys
// offers each character to viewKey first and handles it only on 0.
//
// Everything runs on GLUT's thread; the toolkit allocates nothing on the heap.

// ---------------------------------------------------------------------------------------------
// Platform

// GLUT and OpenGL from where the platform keeps them: freeglut installs <GL/glut.h>, Apple's
// GLUT framework has <GLUT/glut.h>.
#if __has_include(<GL/glut.h>)
#include <GL/glut.h>
#else
#include <GLUT/glut.h>
#endif

// <windows.h>, which GLUT includes on Windows, defines `near` and `far` as empty macros (a
// leftover of 16-bit pointers) that would erase ViewBox's fields of those names. They are set
// aside for the declarations below and restored at the end, so the macros a program sees do
// not change. A file that reads box.near or box.far after <windows.h> #undefs both after its
// last #include.
#pragma push_macro("near")
#pragma push_macro("far")
#undef near
#undef far

// ---------------------------------------------------------------------------------------------
// View state, transforms and projection

// What a left-button drag or an arrow key does, chosen from the modifier keys held.
enum InteractionMode {
  ModeNone = 0,  // no modifier
  ModeTurn = 1,  // Shift, or Shift+Alt: drag turns about y and x, arrow and page keys do nothing
  ModeRoll = 2,  // Shift+Ctrl: drag turns about z and x, arrow and page keys turn by 1 degree
  ModeZoom = 3,  // Ctrl: drag zooms, arrow and page keys jump to preset views
  ModePan = 4,   // Alt: drag pans, arrow and page keys turn by 10 degrees
  ModeSpare = 5  // Ctrl+Alt, with or without Shift: drag does nothing, keys turn by 1 degree
};

// The toolkit's single view and interaction record. Angles in degrees, pan in world units,
// pointer positions in window pixels from the top-left.
struct ViewState {
  InteractionMode mode = ModeNone;        // mode at the last left-button, key or special-key event
  int lastButton = 0;                     // GLUT button number of the last mouse button event
  int dragging = 0;                       // 1 between a left press and release made with a modifier
  int lastX = 0, lastY = 0;               // pointer position at the last event that consumed it
  int windowWidth = 0;                    // window width read at the last mouse button event
  float projection[16] = {};              // projection matrix read there (column-major)
  float turnX = 0, turnY = 0, turnZ = 0;  // rotations set by dragging
  float panX = 0, panY = 0;               // translation set by dragging
  float zoom = 1.0f;                      // uniform scale set by dragging; always positive
  float panFactor = 1.0f;                 // multiplier of the pan speed
  float keyAngleX = 0, keyAngleY = 0, keyAngleZ = 0;  // rotations set by keys
};

// An orthographic box: x, y and depth ranges.
struct ViewBox {
  double left = 0, right = 0, bottom = 0, top = 0, near = 0, far = 0;
};

// The current view, read-only.
const ViewState &viewState();

// The base box given to viewSetBaseBox.
const ViewBox &viewBaseBox();

// Interaction mode for GLUT modifier bits (Shift 1, Ctrl 2, Alt 4; other bits are ignored).
InteractionMode viewModeFromModifiers(int modifiers);

// Interaction mode for the modifiers held now; GLUT answers only inside input callbacks.
InteractionMode viewModifierMode();

// Multiplies the current matrix by pan, turns about x, y, z and zoom, in that order.
void viewApplyPointerTransform();

// Multiplies the current matrix by the key rotations about x, y and z, in that order.
void viewApplyKeyRotation();

// Sets the key angles, in degrees.
void viewSetKeyAngles(float x, float y, float z);

// Sets the multiplier of the pan speed; 1 makes the picture follow the pointer exactly.
void viewSetPanFactor(float factor);

// Sets the box the picture shows in a square window; other shapes widen one of its ranges
// about 0 by the window's width over its height, so the picture keeps its aspect only when the
// box's x and y ranges are equal.
void viewSetBaseBox(float left, float right, float bottom, float top, float near, float far);

// The projection box viewOnReshape sets for a window of width x height pixels: the base box
// with its x range (wide window) or y range (tall window) widened to the window's aspect.
// A width or height below 1 counts as 1, so the box is never empty or infinite.
ViewBox viewProjectionBox(int width, int height);

// GLUT reshape callback: viewport, the projection of viewProjectionBox, and the modelview
// matrix reset to identity (it leaves the modelview matrix selected).
void viewOnReshape(int width, int height);

// ---------------------------------------------------------------------------------------------
// Mouse

// Left-button press or release (GLUT numbering: left 0, middle 1; down 0, up 1). Starts or
// ends a drag when a modifier is held; a plain left press or release is not consumed. A drag
// whose release comes after its modifier was let go stays on (dragging 1): plain left motion is
// then consumed, changing nothing, until a left press or release with a modifier.
int viewMouseButton(int button, int state, int x, int y);

// Pointer motion with a button held: turns, zooms or pans by the mode of the drag.
int viewMouseMotion(int x, int y);

// GLUT mouse callback.
void viewOnMouse(int button, int state, int x, int y);

// GLUT motion callback.
void viewOnMotion(int x, int y);

// ---------------------------------------------------------------------------------------------
// Keyboard

// Character key: x/X, y/Y, z/Z turn the key angles by +/-2 degrees; Esc ends the process.
int viewKey(unsigned char key, int x, int y);

// Arrow and page keys: turn by 1 degree (10 with Alt alone), Ctrl alone jumps to the preset
// views, Shift or Shift+Alt changes nothing (the key is still consumed), Shift+Ctrl and Ctrl+Alt
// turn by 1 degree.
int viewSpecialKey(int key, int x, int y);

// GLUT special-key callback.
void viewOnSpecial(int key, int x, int y);

// GLUT keyboard-up callback: Esc released ends the process as well. Windows gives no character
// for Esc held with both Ctrl and Alt (it reads the pair as AltGr), and GLUT reports that Esc
// only when it is released.
void viewOnKeyUp(unsigned char key, int x, int y);

// ---------------------------------------------------------------------------------------------
// Text labels
//
// Call labelAnchor, then labelPrintf, inside a frame with the modelview matrix selected; set
// the label's colour first. Text is drawn in an 8 x 13 bitmap font, the same size at every
// zoom, depth-tested at the anchor's depth. A label whose anchor is outside the view is not
// drawn at all.

// Maximum number of characters of one label; longer text is cut.
constexpr int LABEL_TEXT_CAPACITY = 255;

// GLUT window identifiers below this (1 to 9: GLUT numbers windows from 1) can hold labels;
// others draw none. Each quit menu's window takes the identifier after its window's.
constexpr int LABEL_WINDOW_SLOTS = 10;

// Anchors the next label at a point in the current object coordinates.
void labelAnchor(float x, float y, float z);

// Lets GCC and clang check labelPrintf's arguments against its format.
#if defined(__GNUC__)
#define VIEWER_PRINTF_FORMAT __attribute__((format(printf, 1, 2)))
#else
#define VIEWER_PRINTF_FORMAT
#endif

// Formats like printf and draws the text at the last anchor.
void labelPrintf(const char *format, ...) VIEWER_PRINTF_FORMAT;

// Draws the last formatted text at the last anchor.
void labelDraw();

// Builds the font's display lists for one window; labelDraw calls it at the first label.
void labelBuildFonts(int window);

// ---------------------------------------------------------------------------------------------
// Named colours: four read-only floats (RGBA), ready for glColor4fv, glMaterialfv, glLightfv.

const float *colorWhite();    // 1, 1, 1, 1
const float *colorBlack();    // 0, 0, 0, 1
const float *colorRed();      // 1, 0, 0, 1
const float *colorYellow();   // 1, 1, 0, 1
const float *colorCyan();     // 0, 1, 1, 1
const float *colorMagenta();  // 1, 0, 1, 1
const float *colorGrey();     // 0.5, 0.5, 0.5, 1

// Red with the given alpha, in one shared quadruple valid until the next call.
const float *colorRedAlpha(float alpha);

// ---------------------------------------------------------------------------------------------
// Quit menu

// Attaches a right-button menu with the single entry "Quitter" to the current window. Call it
// right after glutCreateWindow: freeglut makes the menu's own window next, with the next window
// identifier, which the toolkit looks after, and the toolkit takes glutMenuStatusFunc
// (docs/toolkit.md says why). The entry is chosen by a right press, a move onto it and the
// release there, or by a click on it in the open menu; a right click without a move leaves the
// menu open.
void quitMenuCreate();

// What choosing the entry calls: its value, 0, ends the process with status 0.
void quitMenuSelect(int value);

#pragma pop_macro("far")
#pragma pop_macro("near")
