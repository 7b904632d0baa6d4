// picture_diff: compares a picture with its reference pixel for pixel; on a difference says
// where and writes a difference image (see picture_compare.h).
#include "picture_compare.h"
#include "xdriver.h"

#include <cstdio>
#include <string>

namespace {

constexpr const char *kUsage =
    "usage: picture_diff [--drawn-by GL_VERSION] [--allow PIXELS[:LEVELS]] NEW.png REFERENCE.png\n"
    "                    DIFFERENCE.png\n"
    "       picture_diff --rule GL_VERSION\n"
    "Exits 0 when the two pictures match pixel for pixel; otherwise prints where they differ,\n"
    "writes DIFFERENCE.png (differing pixels magenta, the rest dimmed) and exits 1; 2 when a\n"
    "picture cannot be read or written. With --drawn-by, NEW.png was drawn by the OpenGL of that\n"
    "version string (gl_version prints it) and REFERENCE.png is a reference picture: the rule for\n"
    "that OpenGL applies: a difference within it is printed and DIFFERENCE.png written, with exit\n"
    "status 0. --allow accepts, besides, up to PIXELS differing pixels, each by at most LEVELS\n"
    "channel levels (any when not given): the allowance of that one picture. --rule prints the\n"
    "rule for an OpenGL.\n";

}  // namespace

int main(int argc, char **argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (argc == 2 && first == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 3 && first == "--rule") {
    std::printf("%s\n", xdriver::referencePictureRule(argv[2]).says.c_str());
    return 0;
  }
  xdriver::PictureRule rule, allowance;  // exact, both
  for (bool option = true; option && argc > 4;) {
    const std::string name = argv[1];
    option = name == "--drawn-by" || name == "--allow";
    if (name == "--drawn-by") rule = xdriver::referencePictureRule(argv[2]);
    if (name == "--allow" && !xdriver::parsePictureRule(argv[2], &allowance)) {
      std::fprintf(stderr, "picture_diff: --allow takes PIXELS or PIXELS:LEVELS, not %s\n",
                   argv[2]);
      return 2;
    }
    if (option) argv += 2, argc -= 2;
  }
  xdriver::Image seen, reference;
  std::string error;
  if (!xdriver::loadPng(argv[1], &seen, &error) || !xdriver::loadPng(argv[2], &reference, &error)) {
    std::fprintf(stderr, "picture_diff: %s\n", error.c_str());
    return 2;
  }
  const xdriver::PictureDifference difference = xdriver::comparePictures(seen, reference);
  if (!difference.any()) return 0;
  const bool byRule = xdriver::accepts(rule, difference);
  const bool accepted = byRule || xdriver::accepts(allowance, difference);
  const std::string within = accepted ? " (within " + (byRule ? rule : allowance).says + ")" : "";
  std::printf("%s%s\n", xdriver::describe(difference, seen, reference).c_str(), within.c_str());
  if (!xdriver::savePng(xdriver::differenceImage(seen, reference), argv[3])) {
    std::fprintf(stderr, "picture_diff: cannot write %s\n", argv[3]);
    return 2;
  }
  return accepted ? 0 : 1;
}
