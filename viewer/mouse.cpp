// Left-button drags: turn with Shift or Shift+Ctrl, zoom with Ctrl, pan with Alt.
#include "view_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using viewer_detail::view;

namespace {

constexpr float kZoomBase = 1.02f;  // zoom factor per kZoomPixels of vertical drag
constexpr double kZoomPixels = 5.0;
// Zoom stays finite and positive. Single precision reaches from about 1e-38 to 3e38; these
// limits leave GL room to multiply the zoom by the scene's coordinates, and a drag of up to
// about 17,000 pixels one way stays inside them, so the same drag back restores the picture.
constexpr float kZoomMin = 1e-30f;
constexpr float kZoomMax = 1e30f;

// Scales the zoom by kZoomBase per kZoomPixels; moving down (dy > 0) enlarges.
void zoomBy(int64_t dy) {
  if (dy == 0) return;
  const float exponent = static_cast<float>(std::fabs(static_cast<double>(dy)) / kZoomPixels);
  const float factor = static_cast<float>(std::pow(static_cast<double>(kZoomBase), exponent));
  const float zoom = dy > 0 ? view.zoom * factor : view.zoom / factor;
  view.zoom = std::clamp(zoom, kZoomMin, kZoomMax);
}

// Moves the picture by dx, dy pixels in world units, using the window width and horizontal
// scale read at the last button event.
void panBy(int64_t dx, int64_t dy) {
  const float width = static_cast<float>(view.windowWidth);
  const float scale = view.projection[0];
  // Without a sensible width and scale the pixel size is unknown: leave the view alone.
  if (!(width > 0.0f) || scale == 0.0f || !std::isfinite(scale)) return;
  const float panX = view.panX + view.panFactor * (2.0f * static_cast<float>(dx) / width) / scale;
  const float panY = view.panY - view.panFactor * (2.0f * static_cast<float>(dy) / width) / scale;
  if (!std::isfinite(panX) || !std::isfinite(panY)) return;
  view.panX = panX;
  view.panY = panY;
}

}  // namespace

int viewMouseButton(int button, int state, int x, int y) {
  glGetFloatv(GL_PROJECTION_MATRIX, view.projection);
  view.windowWidth = glutGet(GLUT_WINDOW_WIDTH);
  view.lastButton = button;
  if (button != GLUT_LEFT_BUTTON) return 0;
  view.mode = viewModifierMode();
  // A plain left press is left to the program; it neither starts nor ends a drag.
  if (view.mode == ModeNone) return 0;
  view.lastX = x;
  view.lastY = y;
  if (state == GLUT_DOWN) view.dragging = 1;
  if (state == GLUT_UP) view.dragging = 0;
  return 1;
}

int viewMouseMotion(int x, int y) {
  if (view.lastButton != GLUT_LEFT_BUTTON || view.dragging != 1) return 0;
  // 64-bit differences: pointer jumps across the whole int range must not overflow.
  const int64_t dx = static_cast<int64_t>(x) - view.lastX;
  const int64_t dy = static_cast<int64_t>(y) - view.lastY;
  switch (view.mode) {
    case ModeTurn:
      view.turnY += static_cast<float>(dx);
      view.turnX += static_cast<float>(dy);
      break;
    case ModeRoll:
      view.turnZ += static_cast<float>(dx);
      view.turnX += static_cast<float>(dy);
      break;
    case ModeZoom:
      zoomBy(dy);
      view.lastY = y;  // zoom ignores horizontal movement, so it keeps accumulating
      return 1;
    case ModePan: panBy(dx, dy); break;
    case ModeSpare: break;
    case ModeNone: return 1;
  }
  view.lastX = x;
  view.lastY = y;
  return 1;
}

void viewOnMouse(int button, int state, int x, int y) {
  if (viewMouseButton(button, state, x, y)) glutPostRedisplay();
}

void viewOnMotion(int x, int y) {
  if (viewMouseMotion(x, y)) glutPostRedisplay();
}
