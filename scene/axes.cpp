// The three labelled unit axes and the grid in the z = 0 plane.
#include "scene.h"

#include <viewer/viewer.h>

namespace {

constexpr float kLabelOffset = 0.05f;  // labels sit just beyond the axis ends
constexpr int kGridFirstLine = -100;
constexpr int kGridEndLine = 100;  // the line at 100 itself is not drawn
constexpr float kGridHalfLength = 200.0f;

void drawLine(float x0, float y0, float z0, float x1, float y1, float z1) {
  glBegin(GL_LINES);
  glVertex3f(x0, y0, z0);
  glVertex3f(x1, y1, z1);
  glEnd();
}

}  // namespace

void sceneDrawAxes() {
  glPushMatrix();
  // Each colour is set before its anchor, which latches it as the label's colour.
  glColor4fv(colorYellow());
  drawLine(0, 0, 0, 1, 0, 0);
  labelAnchor(1.0f + kLabelOffset, kLabelOffset, kLabelOffset);
  labelPrintf("x");

  glColor4fv(colorCyan());
  drawLine(0, 0, 0, 0, 1, 0);
  labelAnchor(kLabelOffset, 1.0f + kLabelOffset, kLabelOffset);
  labelPrintf("y");

  glColor4fv(colorMagenta());
  drawLine(0, 0, 0, 0, 0, 1);
  labelAnchor(kLabelOffset, kLabelOffset, 1.0f + kLabelOffset);
  labelPrintf("z");

  if (sceneGridShown()) {
    glColor4fv(colorGrey());
    for (int i = kGridFirstLine; i < kGridEndLine; ++i) {
      const float at = static_cast<float>(i);
      drawLine(at, kGridHalfLength, 0, at, -kGridHalfLength, 0);
      drawLine(kGridHalfLength, at, 0, -kGridHalfLength, at, 0);
    }
  }
  glPopMatrix();
}
