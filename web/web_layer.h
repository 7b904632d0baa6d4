#pragma once
// What the web layer's own units share: the window's state, the GLUT callbacks and the JS side
// (library.js) they call. Not part of any public interface.
#include "keys.h"

#include <GL/glut.h>

extern "C" {
// library.js: the page side.
void webCreateContext();               // the WebGL context on the page's canvas, current
void webAttachInput(int longPressMs);  // the page's input events start reaching the layer
int webCanvasWidth();                  // the canvas's size in CSS pixels
int webCanvasHeight();
void webSetBackingStore(int width, int height);  // the canvas's own pixels
double webPixelRatio();                          // the screen's pixels per CSS pixel
void webFrameDrawn();                            // counts the frame for the page's hooks
void webMenuAttached(int entries);  // the right button opens the menu of that many entries
void webMenuEntry(int index, const char *label);
void webOpenMenu(int x, int y);  // opens it at x, y of the canvas (a long press)
}

namespace web_detail {

// The one window: its size as the program sees it (CSS pixels), and the callbacks.
struct Window {
  int created = 0;
  int width = 0, height = 0;
  int pixelWidth = 0, pixelHeight = 0;  // the canvas's backing store
  int modifiers = 0;                    // of the event being delivered; 0 between events
  int redisplayPosted = 0;
  int redisplaysAsked = 0;  // glutPostRedisplay's calls, one pending or not: what input did
  WebModifierKeys modifierKeys;
  void (*display)() = nullptr;
  void (*reshape)(int, int) = nullptr;
  void (*keyboard)(unsigned char, int, int) = nullptr;
  void (*keyboardUp)(unsigned char, int, int) = nullptr;
  void (*special)(int, int, int) = nullptr;
  void (*specialUp)(int, int, int) = nullptr;
  void (*mouse)(int, int, int, int) = nullptr;
  void (*motion)(int, int) = nullptr;
  void (*passiveMotion)(int, int) = nullptr;
  int rightButtonMenu = 0;  // a menu is attached to the right button
};

extern Window window;

// Delivers a mouse button or a motion to the program's callbacks with the given modifiers.
void deliverButton(int button, int state, int x, int y, int modifiers);
void deliverMotion(int x, int y, int modifiers);

}  // namespace web_detail
