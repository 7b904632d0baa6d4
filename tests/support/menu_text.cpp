#include "menu_text.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kDarkLevel = 64;  // menu text is black on a light background
constexpr int kCanvasWidth = 200, kCanvasHeight = 40;
constexpr int kBaselineX = 4, kBaselineY = 12;  // room for descenders below the baseline

// freeglut draws menu entries in its Helvetica 18 bitmap font.
void *const kMenuFont = GLUT_BITMAP_HELVETICA_18;

bool canvasShown = false;

void markCanvasShown() { canvasShown = true; }

}  // namespace

xdriver::Image inkOf(const xdriver::Image &picture) {
  int left = picture.width, right = -1, top = picture.height, bottom = -1;
  auto dark = [&](int x, int y) {
    const uint32_t p = picture.at(x, y);
    return xdriver::red(p) < kDarkLevel && xdriver::green(p) < kDarkLevel &&
           xdriver::blue(p) < kDarkLevel;
  };
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      if (dark(x, y)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  xdriver::Image ink;
  if (right < 0) return ink;
  ink.width = right - left + 1;
  ink.height = bottom - top + 1;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) ink.pixels.push_back(dark(x, y) ? 0xffffffu : 0u);
  return ink;
}

xdriver::Image menuTextInk(const std::string &display, const std::string &text) {
  std::string program = "menu-text", option = "-display", name = display;
  char *argv[] = {program.data(), option.data(), name.data(), nullptr};
  int argc = 3;
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
  glutInitWindowSize(kCanvasWidth, kCanvasHeight);
  const int canvas = glutCreateWindow("menu text");
  glutDisplayFunc(markCanvasShown);
  xdriver::waitUntil([] {
    glutMainLoopEvent();
    return canvasShown;
  });

  glViewport(0, 0, kCanvasWidth, kCanvasHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kCanvasWidth, 0, kCanvasHeight, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(0, 0, 0);
  glRasterPos2i(kBaselineX, kBaselineY);
  glutBitmapString(kMenuFont, reinterpret_cast<const unsigned char *>(text.c_str()));

  std::vector<unsigned char> rgb(kCanvasWidth * kCanvasHeight * 3);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kCanvasWidth, kCanvasHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  glutDestroyWindow(canvas);
  glutMainLoopEvent();
  glutExit();

  xdriver::Image picture;
  picture.width = kCanvasWidth;
  picture.height = kCanvasHeight;
  for (int row = kCanvasHeight - 1; row >= 0; --row)  // OpenGL's rows run bottom to top
    for (int x = 0; x < kCanvasWidth; ++x) {
      const unsigned char *p = &rgb[(row * kCanvasWidth + x) * 3];
      picture.pixels.push_back((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
    }
  return inkOf(picture);
}
