#pragma once
// Comparing what a window showed with a reference picture kept in the repository, pixel for
// pixel, and saying where they differ: for tests that check pictures whole.
#include "xdriver.h"

#include <string>

namespace xdriver {

// Channel levels by which a pixel may differ from its reference and still match. llvmpipe
// renders a frame bit for bit alike from run to run and whatever its thread count on the
// machines the project is tested on (Debian 12's Mesa, x86-64), so the comparison is exact; a
// platform whose rasteriser rounds otherwise would raise this one setting.
constexpr int kPictureTolerance = 0;

// How a picture differs from its reference.
struct PictureDifference {
  bool sizesDiffer = false;                        // then every pixel counts as differing
  int pixels = 0;                                  // pixels off by more than the tolerance
  int largest = 0;                                 // the largest channel difference seen, in levels
  int left = 0, top = 0, right = -1, bottom = -1;  // the box around them, rows from the top

  bool any() const { return sizesDiffer || pixels > 0; }
};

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
