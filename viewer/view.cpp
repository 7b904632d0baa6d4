// View state, the pointer and key transforms, the modifier mode and the reshape callback.
#include "view_internal.h"

// This file reads ViewBox's near and far, which <windows.h> would erase (see viewer.h).
#undef near
#undef far

namespace viewer_detail {
ViewState view;
ViewBox baseBox;
}  // namespace viewer_detail

using viewer_detail::baseBox;
using viewer_detail::view;

namespace {

constexpr int kShift = GLUT_ACTIVE_SHIFT;
constexpr int kCtrl = GLUT_ACTIVE_CTRL;
constexpr int kAlt = GLUT_ACTIVE_ALT;

}  // namespace

const ViewState &viewState() { return view; }

const ViewBox &viewBaseBox() { return baseBox; }

InteractionMode viewModeFromModifiers(int modifiers) {
  // Bits are tested one by one: GLUT may add others (Num Lock) that mean nothing here.
  const bool shift = modifiers & kShift;
  const bool ctrl = modifiers & kCtrl;
  const bool alt = modifiers & kAlt;
  if (ctrl && alt) return ModeSpare;
  if (shift) return ctrl ? ModeRoll : ModeTurn;
  if (ctrl) return ModeZoom;
  if (alt) return ModePan;
  return ModeNone;
}

InteractionMode viewModifierMode() { return viewModeFromModifiers(glutGetModifiers()); }

void viewApplyPointerTransform() {
  glTranslatef(view.panX, view.panY, 0.0f);
  glRotatef(view.turnX, 1.0f, 0.0f, 0.0f);
  glRotatef(view.turnY, 0.0f, 1.0f, 0.0f);
  glRotatef(view.turnZ, 0.0f, 0.0f, 1.0f);
  glScalef(view.zoom, view.zoom, view.zoom);
}

void viewApplyKeyRotation() {
  glRotatef(view.keyAngleX, 1.0f, 0.0f, 0.0f);
  glRotatef(view.keyAngleY, 0.0f, 1.0f, 0.0f);
  glRotatef(view.keyAngleZ, 0.0f, 0.0f, 1.0f);
}

void viewSetKeyAngles(float x, float y, float z) {
  view.keyAngleX = x;
  view.keyAngleY = y;
  view.keyAngleZ = z;
}

void viewSetPanFactor(float factor) { view.panFactor = factor; }

void viewSetBaseBox(float left, float right, float bottom, float top, float near, float far) {
  baseBox = ViewBox{left, right, bottom, top, near, far};
}

ViewBox viewProjectionBox(int width, int height) {
  // A minimised or collapsed window may report 0: treat it as one pixel rather than divide by
  // zero or hand glOrtho an empty range.
  const double w = width > 0 ? width : 1;
  const double h = height > 0 ? height : 1;
  ViewBox box = baseBox;
  if (w <= h) {
    box.bottom = baseBox.bottom * h / w;
    box.top = baseBox.top * h / w;
  } else {
    box.left = baseBox.left * w / h;
    box.right = baseBox.right * w / h;
  }
  return box;
}

void viewOnReshape(int width, int height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const ViewBox box = viewProjectionBox(width, height);
  glOrtho(box.left, box.right, box.bottom, box.top, box.near, box.far);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}
