#pragma once
// Comparing what a window showed with a reference picture kept in the repository, pixel for
// pixel, and saying where they differ: for tests that check pictures whole.
#include "xdriver.h"

#include <string>
#include <vector>

namespace xdriver {

// Channel levels by which a pixel may differ from its reference and still match. llvmpipe
// renders a frame bit for bit alike from run to run and whatever its thread count, so a pixel
// matches only when it is equal; where pictures may differ, they differ by whole pixels (see
// MesaAllowance), not by a level or two.
constexpr int kPictureTolerance = 0;

// The Mesa the reference pictures of tests/pictures/ were made with (Debian 12's llvmpipe).
constexpr const char *kReferenceMesa = "22.3.6";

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

// What one Mesa other than kReferenceMesa draws otherwise in one reference picture, as measured
// there: a row of tests/pictures/allowances, "MESA PICTURE PIXELS:LEVELS". Where lines lie on
// faces at the same depth (the wireframe on the cubes' faces, the x and y axes on the grid),
// another Mesa breaks the ties otherwise, and it may end a line a pixel sooner or later: here
// and there a pixel, each by as many levels as lie between the line and the face. A step played
// wrong, or a change to the drawing, moves hundreds.
struct MesaAllowance {
  std::string mesa;     // its version, as mesaVersion gives it: "25.0.7"
  std::string picture;  // the table's name ("grid"); an animation's frame is "turning.gif:017"
  PictureRule rule;
};

// The rows of an allowances file's text, lines starting with # and blank ones left out. False,
// with the line named in `error`, when a line is not a row.
bool parseMesaAllowances(const std::string &text, std::vector<MesaAllowance> *allowances,
                         std::string *error);

// The Mesa version a GL_VERSION string names: "25.0.7" in "4.5 (Compatibility Profile) Mesa
// 25.0.7-2"; empty when it names none.
std::string mesaVersion(const std::string &glVersion);

// The rule for reference picture `picture` drawn by the OpenGL whose GL_VERSION string is
// `glVersion` (gl_version prints it):
// - exact on kReferenceMesa, which made the pictures;
// - on a Mesa `allowances` names, the picture's own row there, and exact for a picture without
//   one: that Mesa was measured, and a picture it drew alike must stay alike;
// - on any other (a Mesa nobody measured, such as one a distribution builds, or none), every
//   picture within the widest allowance measured anywhere: its pixels and its levels, the most
//   any row gives. Which pictures such a Mesa draws otherwise is not known, but the cause is
//   the same ties and line ends, which moved no more than that on the Mesa that was measured;
//   a picture beyond it fails, and the failure asks for that Mesa's rows to be measured.
PictureRule referencePictureRule(const std::string &glVersion, const std::string &picture,
                                 const std::vector<MesaAllowance> &allowances);

// Whether `glVersion` is the OpenGL that made the reference pictures, where all are exact.
bool drawsReferencePictures(const std::string &glVersion);

// The rules for all the pictures on that OpenGL, in one line for a test's log.
std::string describeReferenceRules(const std::string &glVersion,
                                   const std::vector<MesaAllowance> &allowances);

// Whether a difference is within the rule: none is within one of 0 pixels.
bool accepts(const PictureRule &rule, const PictureDifference &difference);

// How far a pixel may lie from where its reference has it: another renderer (a browser's
// WebGL) puts a line's or an edge's pixels one over here and there and rounds a lit face a
// level or two otherwise. A differing pixel still matches when the reference has, within
// `radius` pixels of it, one within `levels` of it, and it has, within `radius` of it, one
// within `levels` of the reference's: both ways, so that a line missing or added does not
// match. Radius 0: only the pixel itself.
struct Nearness {
  int radius = 0;
  int levels = 0;
};

// "RADIUS:LEVELS" as a Nearness (picture_diff --near); false when the text is not that.
bool parseNearness(const std::string &text, Nearness *nearness);

// Compares `seen` with `reference`; with a nearness, pixels that match near their place are
// left out.
PictureDifference comparePictures(const Image &seen, const Image &reference,
                                  int tolerance = kPictureTolerance, const Nearness &near = {});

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
