// picture_diff: compares a picture with its reference pixel for pixel; on a difference says
// where and writes a difference image (see picture_compare.h).
#include "picture_compare.h"
#include "xdriver.h"

#include <cstdio>
#include <string>

namespace {

constexpr const char *kUsage =
    "usage: picture_diff NEW.png REFERENCE.png DIFFERENCE.png\n"
    "Exits 0 when the two pictures match pixel for pixel; otherwise prints where they differ,\n"
    "writes DIFFERENCE.png (differing pixels magenta, the rest dimmed) and exits 1; 2 when a\n"
    "picture cannot be read or written.\n";

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 4) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  xdriver::Image seen, reference;
  std::string error;
  if (!xdriver::loadPng(argv[1], &seen, &error) || !xdriver::loadPng(argv[2], &reference, &error)) {
    std::fprintf(stderr, "picture_diff: %s\n", error.c_str());
    return 2;
  }
  const xdriver::PictureDifference difference = xdriver::comparePictures(seen, reference);
  if (!difference.any()) return 0;
  std::printf("%s\n", xdriver::describe(difference, seen, reference).c_str());
  if (!xdriver::savePng(xdriver::differenceImage(seen, reference), argv[3])) {
    std::fprintf(stderr, "picture_diff: cannot write %s\n", argv[3]);
    return 2;
  }
  return 1;
}
