#pragma once
// The ink of text as freeglut draws it in pop-up menus, to recognise what a menu shows.
#include "xdriver.h"

#include <string>

// The dark pixels of a picture (0xffffff where dark, 0 elsewhere), cropped to their bounding
// box; an empty image when there are none.
xdriver::Image inkOf(const xdriver::Image &picture);

// The ink of a one-entry menu as a picture shows it: inside its border, what differs from the
// entry's background, whether that is light (black text) or highlighted (light text), in the
// form inkOf gives.
xdriver::Image entryInkOf(const xdriver::Image &menu);

// The bitmap fonts freeglut draws its menus in: Helvetica 18 on X11, the fixed 8 x 13 font on
// Windows.
enum class MenuFont { Helvetica18, Fixed8By13 };

// The ink of `text` drawn by freeglut in `font`, in a window of its own on the X display
// `display`; an empty image when that fails. GLUT runs in a child process, so the caller never
// loads the GL driver and may stop the display whenever it likes.
xdriver::Image menuTextInk(const std::string &display, const std::string &text,
                           MenuFont font = MenuFont::Helvetica18);
