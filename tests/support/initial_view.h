#pragma once
// Where scene points land in the program's first frame, worked out independently of the
// toolkit: the initial key rotation (35 degrees about x, then 20 about y) and the orthographic
// box of a 300 x 200 window (x from -6 to 6, y from -4 to 4).
#include <cmath>

struct WindowPoint {
  int x;        // pixels from the left
  int y;        // pixels from the bottom, as OpenGL counts
  double eyeZ;  // larger is nearer the viewer
};

// Where a point lands, before it is cut to a pixel: window coordinates as OpenGL computes them.
struct WindowPosition {
  double x;  // from the left edge
  double y;  // from the bottom edge
  double eyeZ;
};

inline WindowPosition initialViewPosition(double x, double y, double z, int width = 300,
                                          int height = 200, double angleX = 35,
                                          double angleY = 20) {
  const double pi = std::acos(-1.0);
  const double ax = angleX * pi / 180, ay = angleY * pi / 180;
  // About y first (the inner rotation), then about x.
  const double x1 = std::cos(ay) * x + std::sin(ay) * z;
  const double z1 = -std::sin(ay) * x + std::cos(ay) * z;
  const double y2 = std::cos(ax) * y - std::sin(ax) * z1;
  const double z2 = std::sin(ax) * y + std::cos(ax) * z1;
  const double halfWidth = 4.0 * width / height > 4.0 ? 4.0 * width / height : 4.0;
  const double halfHeight = 4.0 * height / width > 4.0 ? 4.0 * height / width : 4.0;
  return {(x1 + halfWidth) / (2 * halfWidth) * width, (y2 + halfHeight) / (2 * halfHeight) * height,
          z2};
}

inline WindowPoint initialViewPoint(double x, double y, double z, int width = 300, int height = 200,
                                    double angleX = 35, double angleY = 20) {
  const WindowPosition p = initialViewPosition(x, y, z, width, height, angleX, angleY);
  return {static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)), p.eyeZ};
}

// Centre of cube i of a ring of n, radius 3 about the z axis.
inline WindowPoint initialCubeCentre(int i, int n) {
  const double pi = std::acos(-1.0);
  const double angle = 2 * pi * i / n;
  return initialViewPoint(3 * std::cos(angle), 3 * std::sin(angle), 0);
}
