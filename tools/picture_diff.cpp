// picture_diff: compares a picture with its reference pixel for pixel; on a difference says
// where and writes a difference image (see picture_compare.h).
#include "picture_compare.h"
#include "xdriver.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char *kUsage =
    "usage: picture_diff [--drawn-by GL_VERSION] [--allowances FILE] [--picture NAME]\n"
    "                    [--allow PIXELS[:LEVELS]] [--near RADIUS:LEVELS]\n"
    "                    NEW.png REFERENCE.png DIFFERENCE.png\n"
    "       picture_diff --rule GL_VERSION [FILE]\n"
    "Exits 0 when the two pictures match pixel for pixel; otherwise prints where they differ,\n"
    "writes DIFFERENCE.png (differing pixels magenta, the rest dimmed) and exits 1; 2 when a\n"
    "picture or FILE cannot be read or written. With --drawn-by, NEW.png was drawn by the OpenGL\n"
    "of that version string (gl_version prints it) and REFERENCE.png is the reference picture\n"
    "NAME (a row of tests/pictures/table; frame N of an animation is NAME.gif:N, three digits):\n"
    "the rule for that OpenGL and that picture applies, from the allowances measured on other\n"
    "Mesas in FILE (tests/pictures/allowances; without it every picture is exact). A difference\n"
    "within the rule is printed and DIFFERENCE.png written, with exit status 0. --allow accepts,\n"
    "besides, up to PIXELS differing pixels, each by at most LEVELS channel levels (any when not\n"
    "given): an allowance the caller gives that one picture. --near leaves out every pixel\n"
    "that matches within LEVELS a pixel of the other picture at most RADIUS pixels away, both\n"
    "ways (another renderer's lines a pixel over). --rule prints the rules for an\n"
    "OpenGL and exits 0 when it made the reference pictures, 1 when it is another.\n";

// The rows of the allowances file at `path`; false, with a message on stderr, when it cannot be
// read or holds a line that is not a row.
bool loadAllowances(const std::string &path, std::vector<xdriver::MesaAllowance> *allowances) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  std::string error = "cannot read it";
  if (file && xdriver::parseMesaAllowances(text.str(), allowances, &error)) return true;
  std::fprintf(stderr, "picture_diff: %s: %s\n", path.c_str(), error.c_str());
  return false;
}

// What the options before the three pictures ask for.
struct Options {
  bool drawnBy = false;  // with the rule for glVersion and picture
  std::string glVersion, picture;
  std::vector<xdriver::MesaAllowance> allowances;
  xdriver::PictureRule allowance;  // exact
  xdriver::Nearness near;          // none
};

// Reads the options at the front of argv into `options` and leaves argv at the first picture;
// false, with a message on stderr, when one cannot be read.
bool readOptions(int *argc, char ***argv, Options *options) {
  for (bool option = true; option && *argc > 4;) {
    const std::string name = (*argv)[1];
    const char *value = (*argv)[2];
    if (name == "--drawn-by") {
      options->drawnBy = true;
      options->glVersion = value;
    } else if (name == "--picture") {
      options->picture = value;
    } else if (name == "--allowances") {
      if (!loadAllowances(value, &options->allowances)) return false;
    } else if (name == "--near") {
      if (!xdriver::parseNearness(value, &options->near)) {
        std::fprintf(stderr, "picture_diff: --near takes RADIUS:LEVELS, not %s\n", value);
        return false;
      }
    } else if (name == "--allow") {
      if (!xdriver::parsePictureRule(value, &options->allowance)) {
        std::fprintf(stderr, "picture_diff: --allow takes PIXELS or PIXELS:LEVELS, not %s\n",
                     value);
        return false;
      }
    } else {
      option = false;
    }
    if (option) *argv += 2, *argc -= 2;
  }
  return true;
}

// Compares the two pictures as `options` say and writes the difference image; the exit status.
int compare(const Options &options, const char *seenPath, const char *referencePath,
            const char *differencePath) {
  xdriver::PictureRule rule;  // exact
  if (options.drawnBy)
    rule = xdriver::referencePictureRule(options.glVersion, options.picture, options.allowances);
  xdriver::Image seen, reference;
  std::string error;
  if (!xdriver::loadPng(seenPath, &seen, &error) ||
      !xdriver::loadPng(referencePath, &reference, &error)) {
    std::fprintf(stderr, "picture_diff: %s\n", error.c_str());
    return 2;
  }
  const xdriver::PictureDifference difference =
      xdriver::comparePictures(seen, reference, xdriver::kPictureTolerance, options.near);
  if (!difference.any()) return 0;
  const bool byRule = xdriver::accepts(rule, difference);
  const bool accepted = byRule || xdriver::accepts(options.allowance, difference);
  std::string verdict;
  if (accepted)
    verdict = " (within " + (byRule ? rule : options.allowance).says + ")";
  else if (options.drawnBy)
    verdict = " (beyond the rule: " + rule.says + ")";
  std::printf("%s%s\n", xdriver::describe(difference, seen, reference).c_str(), verdict.c_str());
  if (!xdriver::savePng(xdriver::differenceImage(seen, reference), differencePath)) {
    std::fprintf(stderr, "picture_diff: cannot write %s\n", differencePath);
    return 2;
  }
  return accepted ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (argc == 2 && first == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  Options options;
  if ((argc == 3 || argc == 4) && first == "--rule") {
    if (argc == 4 && !loadAllowances(argv[3], &options.allowances)) return 2;
    std::printf("%s\n", xdriver::describeReferenceRules(argv[2], options.allowances).c_str());
    return xdriver::drawsReferencePictures(argv[2]) ? 0 : 1;
  }
  if (!readOptions(&argc, &argv, &options)) return 2;
  if (argc != 4) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  return compare(options, argv[1], argv[2], argv[3]);
}
