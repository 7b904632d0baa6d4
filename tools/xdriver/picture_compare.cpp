// Pixel-for-pixel comparison with reference pictures, and the difference image.
#include "picture_compare.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace xdriver {

namespace {

constexpr uint32_t kDifferent = 0xff00ff;  // magenta: what a picture never shows here
constexpr int kDimming = 4;                // matching pixels at a quarter of their brightness

// The largest channel difference between two pixels.
int levelsApart(uint32_t a, uint32_t b) {
  // Takes the largest of the three channel gaps, not their sum: (10,200,30) against (12,180,30)
  // gives max(2, 20, 0) = 20 levels.
  return std::max(
      {std::abs(red(a) - red(b)), std::abs(green(a) - green(b)), std::abs(blue(a) - blue(b))});
}

uint32_t dimmed(uint32_t p) {
  // Divides each channel by kDimming and packs them back as 0xRRGGBB with the top byte zero:
  // 0x804020 becomes 0x201008.
  return (static_cast<uint32_t>(red(p) / kDimming) << 16) |
         (static_cast<uint32_t>(green(p) / kDimming) << 8) |
         static_cast<uint32_t>(blue(p) / kDimming);
}

// Checks only the upper bounds. comparePictures counts from 0, and hasNear tests the negative
// offsets itself before calling this.
bool inside(const Image &image, int x, int y) { return x < image.width && y < image.height; }

}  // namespace

bool parseNearness(const std::string &text, Nearness *nearness) {
  int radius = 0, levels = 0, used = 0;
  // %n stores how many characters the two numbers took, and sscanf does not count it in its
  // result. Comparing that with the text's length rejects trailing text: "2:16x" uses 4 of 5
  // characters and fails. The radius must lie in 0..8 and the levels in 0..255.
  if (std::sscanf(text.c_str(), "%d:%d%n", &radius, &levels, &used) != 2 ||
      used != static_cast<int>(text.size()) || radius < 0 || radius > 8 || levels < 0 ||
      levels > 255)
    return false;
  *nearness = {radius, levels};
  return true;
}

namespace {

// Whether `image` has, within `near.radius` of (x, y), a pixel within `near.levels` of `pixel`.
bool hasNear(const Image &image, int x, int y, uint32_t pixel, const Nearness &near) {
  // Scans the whole (2r+1)-square around (x, y), the pixel itself included, and stops at the first
  // close pixel.
  for (int dy = -near.radius; dy <= near.radius; ++dy)
    for (int dx = -near.radius; dx <= near.radius; ++dx)
      if (x + dx >= 0 && y + dy >= 0 && inside(image, x + dx, y + dy) &&
          levelsApart(image.at(x + dx, y + dy), pixel) <= near.levels)
        return true;
  return false;
}

}  // namespace

PictureDifference comparePictures(const Image &seen, const Image &reference, int tolerance,
                                  const Nearness &near) {
  PictureDifference difference;
  // When the sizes differ, the nearness test below is skipped, so every pixel lying outside either
  // picture keeps its 255 levels.
  difference.sizesDiffer = seen.width != reference.width || seen.height != reference.height;
  const int width = std::max(seen.width, reference.width);
  const int height = std::max(seen.height, reference.height);
  // left and top start past the last column and row, so the first differing pixel sets them
  // through min. With no differing pixel the box stays empty, with right -1 below left.
  difference.left = width;
  difference.top = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int levels = 0;
      // A pixel that only one picture has counts as 255 levels apart, so it differs under any
      // tolerance below 255.
      if (!inside(seen, x, y) || !inside(reference, x, y))
        levels = 255;
      else
        levels = levelsApart(seen.at(x, y), reference.at(x, y));
      if (levels <= tolerance) continue;
      // Nearness runs only for equal sizes, which keeps seen.at and reference.at in bounds, and it
      // must hold both ways. A pixel counts as matching only when each picture has the other's
      // colour nearby.
      if (near.radius > 0 && !difference.sizesDiffer &&
          hasNear(reference, x, y, seen.at(x, y), near) &&
          hasNear(seen, x, y, reference.at(x, y), near))
        continue;
      // Only counted pixels touch largest and the box. With one differing pixel at (2, 1), left =
      // right = 2 and top = bottom = 1.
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
  // Every pixel starts magenta, and only pixels inside both pictures that match within the
  // tolerance are overwritten below.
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
  // Sizes are checked first: when they differ the pixel count is not reported, only the two sizes.
  if (difference.sizesDiffer)
    return "the picture is " + size(seen) + ", its reference " + size(reference);
  if (!difference.any()) return "the pictures match";
  // The total is seen's pixel count, which equals the reference's here because the sizes match.
  return std::to_string(difference.pixels) + " of " + std::to_string(seen.pixels.size()) +
         " pixels differ, by up to " + std::to_string(difference.largest) + " levels, in x " +
         std::to_string(difference.left) + ".." + std::to_string(difference.right) + ", y " +
         std::to_string(difference.top) + ".." + std::to_string(difference.bottom) +
         " (from the top)";
}

std::string mesaVersion(const std::string &glVersion) {
  const std::string mesa = "Mesa ";
  const size_t at = glVersion.find(mesa);
  if (at == std::string::npos) return "";
  // "Mesa 25.0.7-2" and "Mesa 24.3.0-devel (git-1a2b3c)" name 25.0.7 and 24.3.0.
  const size_t from = at + mesa.size();
  // Stops at the first character that is neither a digit nor a dot. When the version ends the
  // string, to is npos and substr takes the rest.
  const size_t to = glVersion.find_first_not_of("0123456789.", from);
  return glVersion.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

bool drawsReferencePictures(const std::string &glVersion) {
  // A GL_VERSION without "Mesa " gives an empty version, which never equals kReferenceMesa.
  return mesaVersion(glVersion) == kReferenceMesa;
}

namespace {

// Whether a row of `allowances` is for `mesa`, which was then measured.
bool measured(const std::string &mesa, const std::vector<MesaAllowance> &allowances) {
  return std::any_of(allowances.begin(), allowances.end(),
                     [&](const MesaAllowance &row) { return row.mesa == mesa; });
}

// The most pixels and the most levels any row allows.
PictureRule widest(const std::vector<MesaAllowance> &allowances) {
  // Starts at 0 pixels and 0 levels, so an empty allowance list yields an exact rule.
  PictureRule rule{0, 0, ""};
  for (const MesaAllowance &row : allowances) {
    rule.pixels = std::max(rule.pixels, row.rule.pixels);
    rule.levels = std::max(rule.levels, row.rule.levels);
  }
  return rule;
}

// "1 level", "5 levels".
std::string counted(int count, const std::string &thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

// "4 differing pixels, by up to 128 levels each"; a rule of any level leaves the levels out.
std::string pixelsAndLevels(const PictureRule &rule) {
  // A levels value of 255 means any amount, so the levels clause is omitted for it.
  return counted(rule.pixels, "differing pixel") +
         (rule.levels < 255 ? ", by up to " + counted(rule.levels, "level") + " each" : "");
}

// The OpenGL of a Mesa version, which is empty for an OpenGL that is not Mesa.
std::string named(const std::string &mesa) {
  return mesa.empty() ? "an OpenGL that is not Mesa" : "Mesa " + mesa;
}

}  // namespace

PictureRule referencePictureRule(const std::string &glVersion, const std::string &picture,
                                 const std::vector<MesaAllowance> &allowances) {
  const std::string mesa = mesaVersion(glVersion);
  const std::string reference = kReferenceMesa;
  // The reference Mesa is exact whatever the allowances say, even if a row names it.
  if (mesa == reference) return {0, 0, "exact: Mesa " + reference + " made the reference pictures"};
  // A version with no row at all is judged by the widest row, for every picture alike.
  if (!measured(mesa, allowances)) {
    PictureRule rule = widest(allowances);
    rule.says = "up to " + pixelsAndLevels(rule) +
                ", the widest allowance measured: " + named(mesa) +
                " was not measured (the allowances have no rows for it)";
    return rule;
  }
  const auto row = std::find_if(allowances.begin(), allowances.end(), [&](const MesaAllowance &r) {
    return r.mesa == mesa && r.picture == picture;
  });
  // A measured Mesa without a row for this picture drew it identically, so it stays exact.
  if (row == allowances.end())
    return {0, 0, "exact: Mesa " + mesa + " draws " + picture + " as Mesa " + reference + " does"};
  PictureRule rule = row->rule;
  rule.says =
      "up to " + pixelsAndLevels(rule) + ", as measured for " + picture + " on Mesa " + mesa;
  return rule;
}

std::string describeReferenceRules(const std::string &glVersion,
                                   const std::vector<MesaAllowance> &allowances) {
  const std::string mesa = mesaVersion(glVersion);
  // In these two cases the rule does not depend on the picture, so an empty picture name yields
  // the same words.
  if (mesa == kReferenceMesa || !measured(mesa, allowances))
    return referencePictureRule(glVersion, "", allowances).says;
  std::string says =
      "exact but for what was measured on Mesa " + mesa + " (picture pixels:levels):";
  for (const MesaAllowance &row : allowances)
    if (row.mesa == mesa) {
      // The first entry follows the colon with a space and later ones with a comma, as in "...:
      // grid 4:128, cubes 2:64".
      says += (says.back() == ':' ? " " : ", ") + row.picture + " " +
              std::to_string(row.rule.pixels) + ":" + std::to_string(row.rule.levels);
    }
  return says;
}

bool accepts(const PictureRule &rule, const PictureDifference &difference) {
  // With no differing pixels, largest is 0 and the levels limit is skipped; any size difference
  // fails regardless of the counts.
  return !difference.sizesDiffer && difference.pixels <= rule.pixels &&
         (difference.pixels == 0 || difference.largest <= rule.levels);
}

bool parsePictureRule(const std::string &text, PictureRule *rule) {
  int pixels = -1, levels = 255;
  char rest = 0;
  const int read = std::sscanf(text.c_str(), "%d:%d%c", &pixels, &levels, &rest);
  // Text without a colon must yield exactly one number, and it keeps levels at 255, meaning any.
  // Text with a colon must yield exactly two numbers, so a trailing character read by %c makes
  // read 3 and the text fails.
  const bool plain = text.find(':') == std::string::npos;
  if (!(plain ? read == 1 : read == 2) || pixels < 0 || levels < 0 || levels > 255) return false;
  rule->pixels = pixels;
  rule->levels = levels;
  rule->says = "up to " + pixelsAndLevels(*rule);
  return true;
}

bool parseMesaAllowances(const std::string &text, std::vector<MesaAllowance> *allowances,
                         std::string *error) {
  std::istringstream lines(text);
  std::string line;
  // number counts every line, blank and # lines included, so the error names the file's own line.
  for (int number = 1; std::getline(lines, line); ++number) {
    std::istringstream words(line);
    MesaAllowance row;
    std::string rule, rest;
    // A blank line yields no first word, and a first word starting with # marks a comment. Both
    // are skipped.
    if (!(words >> row.mesa) || row.mesa[0] == '#') continue;
    // A fourth word that reads successfully rejects the line, as does a version containing
    // anything other than digits and dots.
    if (!(words >> row.picture >> rule) || words >> rest ||
        row.mesa.find_first_not_of("0123456789.") != std::string::npos ||
        !parsePictureRule(rule, &row.rule)) {
      *error = "line " + std::to_string(number) + " is not MESA PICTURE PIXELS:LEVELS: " + line;
      return false;
    }
    // Duplicates are checked against everything already in the vector, including rows it held
    // before this call. Rows parsed before a failing line stay in it.
    const bool again = std::any_of(
        allowances->begin(), allowances->end(),
        [&](const MesaAllowance &o) { return o.mesa == row.mesa && o.picture == row.picture; });
    if (again) {
      *error = "line " + std::to_string(number) + " gives " + row.picture + " on Mesa " + row.mesa +
               " a second row";
      return false;
    }
    // Rows keep the file's order, which is the order describeReferenceRules lists them in.
    allowances->push_back(row);
  }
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
    // The default tolerance and no nearness apply, so any pixel that is not equal counts as
    // differing.
    const PictureDifference difference = comparePictures(seen, reference);
    // Only a full match returns empty, and it writes no files.
    if (!difference.any()) return "";
    message = describe(difference, seen, reference);
    if (savePng(differenceImage(seen, reference), differencePath))
      message += "; difference (magenta) in " + differencePath;
  }
  // The seen picture is saved even when the reference could not be loaded, so it can become the
  // new reference. A file that fails to save is left out of the message.
  if (savePng(seen, newPath)) message += "; new picture in " + newPath;
  return message + "; reference " + referencePath;
}

}  // namespace xdriver
