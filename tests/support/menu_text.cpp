#include "menu_text.h"

#include <GL/freeglut.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr int kDarkLevel = 64;  // menu text is black on a light background
constexpr int kCanvasWidth = 200, kCanvasHeight = 40;
constexpr int kBaselineX = 4, kBaselineY = 12;  // room for descenders below the baseline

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

xdriver::Image entryInkOf(const xdriver::Image &menu) {
  constexpr int kBorder = 2;  // freeglut's menu border, drawn in shades of its own
  if (menu.width <= 2 * kBorder || menu.height <= 2 * kBorder) return {};
  std::map<uint32_t, int> counts;
  for (int y = kBorder; y < menu.height - kBorder; ++y)
    for (int x = kBorder; x < menu.width - kBorder; ++x) ++counts[menu.at(x, y)];
  const uint32_t background =
      std::max_element(counts.begin(), counts.end(), [](const auto &a, const auto &b) {
        return a.second < b.second;
      })->first;
  // Everything but the background turned black on white, for inkOf to crop.
  xdriver::Image contrast;
  contrast.width = menu.width - 2 * kBorder;
  contrast.height = menu.height - 2 * kBorder;
  for (int y = kBorder; y < menu.height - kBorder; ++y)
    for (int x = kBorder; x < menu.width - kBorder; ++x)
      contrast.pixels.push_back(menu.at(x, y) == background ? 0xffffffu : 0u);
  return inkOf(contrast);
}

namespace {

// Draws the text black on white in a window of its own and returns the picture. Runs in the
// child process, which has GLUT to itself.
xdriver::Image drawText(const std::string &display, const std::string &text, MenuFont font) {
  std::string program = "menu-text", option = "-display", name = display;
  char *argv[] = {program.data(), option.data(), name.data(), nullptr};
  int argc = 3;
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
  glutInitWindowSize(kCanvasWidth, kCanvasHeight);
  glutCreateWindow("menu text");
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
  glutBitmapString(font == MenuFont::Fixed8By13 ? GLUT_BITMAP_8_BY_13 : GLUT_BITMAP_HELVETICA_18,
                   reinterpret_cast<const unsigned char *>(text.c_str()));

  std::vector<unsigned char> rgb(size_t{kCanvasWidth} * kCanvasHeight * 3);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kCanvasWidth, kCanvasHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());

  xdriver::Image picture;
  picture.width = kCanvasWidth;
  picture.height = kCanvasHeight;
  for (int row = kCanvasHeight - 1; row >= 0; --row)  // OpenGL's rows run bottom to top
    for (int x = 0; x < kCanvasWidth; ++x) {
      const unsigned char *p = &rgb[(size_t{kCanvasWidth} * row + x) * 3];
      picture.pixels.push_back((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
    }
  return picture;
}

// Writes all of `size` bytes; false when the pipe is gone.
bool writeAll(int fd, const void *data, size_t size) {
  const char *at = static_cast<const char *>(data);
  while (size > 0) {
    const ssize_t n = write(fd, at, size);
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Everything the child writes until it closes the pipe, or until the driver's patience ends.
std::vector<char> readUntilClosed(int fd) {
  std::vector<char> data;
  xdriver::waitUntil([&] {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return true;
    data.insert(data.end(), buffer, buffer + n);
    return false;
  });
  return data;
}

}  // namespace

xdriver::Image menuTextInk(const std::string &display, const std::string &text, MenuFont font) {
  int channel[2];
  if (pipe(channel) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const xdriver::Image ink = inkOf(drawText(display, text, font));
    const int size[2] = {ink.width, ink.height};
    const bool sent = writeAll(channel[1], size, sizeof size) &&
                      writeAll(channel[1], ink.pixels.data(), ink.pixels.size() * sizeof(uint32_t));
    // Leave at once: no exit handlers of GLUT, the driver or the test framework run here.
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  if (child < 0) {
    close(channel[0]);
    return {};
  }
  const std::vector<char> data = readUntilClosed(channel[0]);
  close(channel[0]);
  kill(child, SIGKILL);  // gone already, unless it hung
  waitpid(child, nullptr, 0);

  xdriver::Image ink;
  int size[2];
  if (data.size() < sizeof size) return ink;
  std::memcpy(size, data.data(), sizeof size);
  const size_t pixels = static_cast<size_t>(size[0]) * static_cast<size_t>(size[1]);
  if (size[0] < 0 || size[1] < 0 || data.size() != sizeof size + pixels * sizeof(uint32_t))
    return ink;
  ink.width = size[0];
  ink.height = size[1];
  ink.pixels.resize(pixels);
  std::memcpy(ink.pixels.data(), data.data() + sizeof size, pixels * sizeof(uint32_t));
  return ink;
}
