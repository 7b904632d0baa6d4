#pragma once
// The ink of text as freeglut draws it in pop-up menus, to recognise what a menu shows.
#include "xdriver.h"

#include <string>

// The dark pixels of a picture (0xffffff where dark, 0 elsewhere), cropped to their bounding
// box; an empty image when there are none.
xdriver::Image inkOf(const xdriver::Image &picture);

// The ink of `text` drawn by freeglut, in the font of its menus, in a window of its own on the
// X display `display`; an empty image when that fails. GLUT runs in a child process, so the
// caller never loads the GL driver and may stop the display whenever it likes.
xdriver::Image menuTextInk(const std::string &display, const std::string &text);
