// snapshot: runs a viewer on its own virtual X server, saves its first frame as PNG, and stops
// everything it started.
//
//     snapshot --out FILE.png [--title TITLE] PROGRAM [ARGUMENTS...]
#include "xdriver.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

int usage() {
  std::fprintf(stderr, "usage: snapshot --out FILE.png [--title TITLE] PROGRAM [ARGUMENTS...]\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  std::string out;
  std::string title = "n cubes";
  int at = 1;
  for (; at < argc && argv[at][0] == '-'; ++at) {
    if (std::strcmp(argv[at], "--") == 0) {
      ++at;
      break;
    }
    if (at + 1 >= argc) return usage();
    if (std::strcmp(argv[at], "--out") == 0)
      out = argv[++at];
    else if (std::strcmp(argv[at], "--title") == 0)
      title = argv[++at];
    else
      return usage();
  }
  if (out.empty() || at >= argc) return usage();

  try {
    xdriver::VirtualDisplay screen;
    xdriver::Program program(screen, std::vector<std::string>(argv + at, argv + argc));
    const Window window = xdriver::findWindow(screen.display(), title);
    if (!window) {
      std::fprintf(stderr, "snapshot: no window titled \"%s\" appeared\n%s", title.c_str(),
                   program.errorOutput().c_str());
      return 1;
    }
    const xdriver::Image picture = xdriver::waitForPicture(screen.display(), window);
    if (picture.width == 0) {
      std::fprintf(stderr, "snapshot: the window showed no picture\n");
      return 1;
    }
    if (!xdriver::savePng(picture, out)) {
      std::fprintf(stderr, "snapshot: cannot write %s\n", out.c_str());
      return 1;
    }
  } catch (const std::exception &error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  std::printf("%s\n", out.c_str());
  return 0;
}
