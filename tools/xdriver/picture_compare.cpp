// Pixel-for-pixel comparison with reference pictures, and the difference image.
#include "picture_compare.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace xdriver {

namespace {

constexpr uint32_t kDifferent = 0xff00ff;  // magenta: what a picture never shows here
constexpr int kDimming = 4;                // matching pixels at a quarter of their brightness

// The largest channel difference between two pixels.
int levelsApart(uint32_t a, uint32_t b) {
  return std::max(
      {std::abs(red(a) - red(b)), std::abs(green(a) - green(b)), std::abs(blue(a) - blue(b))});
}

uint32_t dimmed(uint32_t p) {
  return (static_cast<uint32_t>(red(p) / kDimming) << 16) |
         (static_cast<uint32_t>(green(p) / kDimming) << 8) |
         static_cast<uint32_t>(blue(p) / kDimming);
}

bool inside(const Image &image, int x, int y) { return x < image.width && y < image.height; }

}  // namespace

PictureDifference comparePictures(const Image &seen, const Image &reference, int tolerance) {
  PictureDifference difference;
  difference.sizesDiffer = seen.width != reference.width || seen.height != reference.height;
  const int width = std::max(seen.width, reference.width);
  const int height = std::max(seen.height, reference.height);
  difference.left = width;
  difference.top = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int levels = 0;
      if (!inside(seen, x, y) || !inside(reference, x, y))
        levels = 255;
      else
        levels = levelsApart(seen.at(x, y), reference.at(x, y));
      if (levels <= tolerance) continue;
      ++difference.pixels;
      difference.largest = std::max(difference.largest, levels);
      difference.left = std::min(difference.left, x);
      difference.right = std::max(difference.right, x);
      difference.top = std::min(difference.top, y);
      difference.bottom = std::max(difference.bottom, y);
    }
  return difference;
}

Image differenceImage(const Image &seen, const Image &reference, int tolerance) {
  Image image;
  image.width = std::max(seen.width, reference.width);
  image.height = std::max(seen.height, reference.height);
  image.pixels.assign(static_cast<size_t>(image.width) * image.height, kDifferent);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      if (!inside(seen, x, y) || !inside(reference, x, y)) continue;
      const uint32_t want = reference.at(x, y);
      if (levelsApart(seen.at(x, y), want) <= tolerance)
        image.pixels[static_cast<size_t>(y) * image.width + x] = dimmed(want);
    }
  return image;
}

std::string describe(const PictureDifference &difference, const Image &seen,
                     const Image &reference) {
  auto size = [](const Image &image) {
    return std::to_string(image.width) + " x " + std::to_string(image.height);
  };
  if (difference.sizesDiffer)
    return "the picture is " + size(seen) + ", its reference " + size(reference);
  if (!difference.any()) return "the pictures match";
  return std::to_string(difference.pixels) + " of " + std::to_string(seen.pixels.size()) +
         " pixels differ, by up to " + std::to_string(difference.largest) + " levels, in x " +
         std::to_string(difference.left) + ".." + std::to_string(difference.right) + ", y " +
         std::to_string(difference.top) + ".." + std::to_string(difference.bottom) +
         " (from the top)";
}

PictureRule referencePictureRule(const std::string &glVersion) {
  const std::string reference = kReferenceMesa;
  const size_t at = glVersion.find(reference);
  const size_t after = at + reference.size();
  // "Mesa 22.3.6" and "Mesa 22.3.6-1" are that Mesa; "Mesa 22.3.60" is not.
  if (at != std::string::npos &&
      (after == glVersion.size() || !std::isdigit(static_cast<unsigned char>(glVersion[after]))))
    return {0, 255, "exact: " + reference + " made the reference pictures"};
  return {kDepthTiePixels, 255,
          "up to " + std::to_string(kDepthTiePixels) +
              " differing pixels per picture (depth ties and line ends): the "
              "reference pictures were made with " +
              reference};
}

bool accepts(const PictureRule &rule, const PictureDifference &difference) {
  return !difference.sizesDiffer && difference.pixels <= rule.pixels &&
         (difference.pixels == 0 || difference.largest <= rule.levels);
}

bool parsePictureRule(const std::string &text, PictureRule *rule) {
  int pixels = -1, levels = 255;
  char rest = 0;
  const int read = std::sscanf(text.c_str(), "%d:%d%c", &pixels, &levels, &rest);
  const bool plain = text.find(':') == std::string::npos;
  if (!(plain ? read == 1 : read == 2) || pixels < 0 || levels < 0 || levels > 255) return false;
  rule->pixels = pixels;
  rule->levels = levels;
  rule->says = "up to " + std::to_string(pixels) + " differing pixels" +
               (levels < 255 ? ", by up to " + std::to_string(levels) + " levels each" : "");
  return true;
}

std::string checkAgainstReference(const Image &seen, const std::string &referencePath,
                                  const std::string &newPath, const std::string &differencePath) {
  Image reference;
  std::string error;
  std::string message;
  if (!loadPng(referencePath, &reference, &error)) {
    message = "no reference picture (" + error + ")";
  } else {
    const PictureDifference difference = comparePictures(seen, reference);
    if (!difference.any()) return "";
    message = describe(difference, seen, reference);
    if (savePng(differenceImage(seen, reference), differencePath))
      message += "; difference (magenta) in " + differencePath;
  }
  if (savePng(seen, newPath)) message += "; new picture in " + newPath;
  return message + "; reference " + referencePath;
}

}  // namespace xdriver
