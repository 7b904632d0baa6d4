// Lights, render state and the ring of cubes.
#include "scene.h"

#include <viewer/viewer.h>

namespace {

constexpr float kRingRadius = 3.0f;
constexpr double kCubeEdge = 1.0;
constexpr float kSolidAlpha = 0.5f;
constexpr float kFullTurn = 360.0f;
constexpr GLfloat kLightFromFront[4] = {0.0f, 0.0f, 1.0f, 0.0f};  // directional, along -z
constexpr float kFirstViewAngleX = 35.0f;
constexpr float kFirstViewAngleY = 20.0f;

// Draws n cubes around the z axis, each turned so that one face looks at the centre.
void drawRing(int32_t n, void (*drawCube)(GLdouble)) {
  glPushMatrix();
  for (int32_t i = 0; i < n; ++i) {
    glPushMatrix();
    glRotatef(sceneRingAngle(i, n), 0.0f, 0.0f, 1.0f);
    glTranslatef(kRingRadius, 0.0f, 0.0f);
    drawCube(kCubeEdge);
    glPopMatrix();
  }
  glPopMatrix();
}

}  // namespace

void sceneSetupRendering() {
  glLightfv(GL_LIGHT0, GL_AMBIENT, colorBlack());
  glLightfv(GL_LIGHT0, GL_DIFFUSE, colorWhite());
  glLightfv(GL_LIGHT1, GL_DIFFUSE, colorWhite());
  glLightfv(GL_LIGHT0, GL_SPECULAR, colorBlack());
  // The modelview matrix is still the identity, so both lights stay fixed in eye space.
  glLightfv(GL_LIGHT0, GL_POSITION, kLightFromFront);
  glLightfv(GL_LIGHT1, GL_POSITION, kLightFromFront);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHT1);
  glDepthFunc(GL_LESS);
  glEnable(GL_AUTO_NORMAL);
  glEnable(GL_NORMALIZE);  // zoom scales the normals too
  glEnable(GL_ALPHA_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
  viewSetKeyAngles(kFirstViewAngleX, kFirstViewAngleY, 0.0f);
}

float sceneRingAngle(int32_t i, int32_t n) {
  return static_cast<float>(i * static_cast<double>(kFullTurn) / static_cast<float>(n));
}

void sceneDrawCubes(int32_t n) {
  glPushMatrix();
  glColor4fv(colorRed());
  sceneDrawWireRing(n);
  glPopMatrix();

  // The solids follow, lit and blended over the wireframes, which show through them.
  glEnable(GL_LIGHTING);
  glEnable(GL_CULL_FACE);
  glPushMatrix();
  glMaterialfv(GL_FRONT, GL_DIFFUSE, colorRedAlpha(kSolidAlpha));
  sceneDrawSolidRing(n);
  glPopMatrix();
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
}

void sceneDrawWireRing(int32_t n) { drawRing(n, glutWireCube); }

void sceneDrawSolidRing(int32_t n) { drawRing(n, glutSolidCube); }
