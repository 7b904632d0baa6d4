#pragma once
// Comparing what a window showed with a reference picture kept in the repository, pixel for
// pixel, and saying where they differ: for tests that check pictures whole.
#include "xdriver.h"

#include <string>

namespace xdriver {

// Channel levels by which a pixel may differ from its reference and still match. llvmpipe
// renders a frame bit for bit alike from run to run and whatever its thread count, so a pixel
// matches only when it is equal; where pictures may differ, they differ by whole pixels (see
// kDepthTiePixels), not by a level or two.
constexpr int kPictureTolerance = 0;

// Pixels a picture may differ by from one drawn by the same program on another depth buffer or
// another Mesa version, which the picture tests allow and nothing else does. Where lines lie on
// surfaces at the same depth (the wireframe on the cubes' faces, the x and y axes on the grid)
// a 24-bit depth buffer (freeglut on Windows asks for one; on X11 it takes the deepest, 32 bits
// with llvmpipe) or another Mesa breaks the ties otherwise, and another Mesa may end a line a
// pixel sooner or later: here and there a pixel, each by any number of levels. Up to 11 were
// seen in a 400 x 250 picture under Wine, up to 5 in a 300 x 200 one with Mesa 25.0.7 against
// 22.3.6. A step played wrong, or a change to the drawing, moves hundreds.
constexpr int kDepthTiePixels = 20;

// The Mesa the reference pictures of tests/pictures/ were made with (Debian 12's llvmpipe).
constexpr const char *kReferenceMesa = "Mesa 22.3.6";

// How a picture differs from its reference.
struct PictureDifference {
  bool sizesDiffer = false;                        // then every pixel counts as differing
  int pixels = 0;                                  // pixels off by more than the tolerance
  int largest = 0;                                 // the largest channel difference seen, in levels
  int left = 0, top = 0, right = -1, bottom = -1;  // the box around them, rows from the top

  bool any() const { return sizesDiffer || pixels > 0; }
};

// Which pictures a comparison accepts: at most `pixels` differing pixels of the same size, each
// by at most `levels` channel levels.
struct PictureRule {
  int pixels = 0;
  int levels = 255;  // any
  std::string says;  // the rule in words, for the test's log
};

// The rule "PIXELS:LEVELS" (or "PIXELS", by any number of levels) says, as a picture's row
// gives it to picture_diff --allow; false when the text is not that.
bool parsePictureRule(const std::string &text, PictureRule *rule);

// The rule for pictures drawn by the OpenGL whose GL_VERSION string is `glVersion` (such as "4.5
// (Compatibility Profile) Mesa 25.0.7"; gl_version prints it) against the reference pictures:
// exact on kReferenceMesa, kDepthTiePixels elsewhere.
PictureRule referencePictureRule(const std::string &glVersion);

// Whether a difference is within the rule: none is within one of 0 pixels.
bool accepts(const PictureRule &rule, const PictureDifference &difference);

// Compares `seen` with `reference`.
PictureDifference comparePictures(const Image &seen, const Image &reference,
                                  int tolerance = kPictureTolerance);

// A picture of the difference, as large as the larger of the two: pixels that match show the
// reference at a quarter of its brightness, pixels that differ (or lie outside one of the two)
// show in full magenta.
Image differenceImage(const Image &seen, const Image &reference, int tolerance = kPictureTolerance);

// One line on the difference: "1234 of 60000 pixels differ, by up to 87 levels, in x 10..200,
// y 5..90 (from the top)", or the two sizes.
std::string describe(const PictureDifference &difference, const Image &seen,
                     const Image &reference);

// Compares `seen` with the reference PNG at `referencePath`. Returns an empty string when they
// match; otherwise writes `seen` to `newPath` and the difference image to `differencePath` and
// returns a message that describes the difference and names the three files.
std::string checkAgainstReference(const Image &seen, const std::string &referencePath,
                                  const std::string &newPath, const std::string &differencePath);

}  // namespace xdriver
