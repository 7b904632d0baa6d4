// The program's own options, --help, -h and --version, answered before GLUT starts: GLUT
// would first need a display.
#include "controls_table.h"
#include "scene.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr size_t kLineWidth = 79;     // the help text fits an 80-column terminal
constexpr size_t kEffectColumn = 33;  // where a control's effect starts in the help

constexpr const char *kUsage =
    "Usage: ncubes [X OPTION]...\n"
    "       ncubes --help | -h\n"
    "       ncubes --version\n"
    "\n"
    "Opens one window, \"n cubes\", with a ring of seven red cubes standing around\n"
    "the z axis, three labelled axes and, on request, a grid, and lets you turn,\n"
    "zoom and pan the picture with the mouse and the keyboard.\n"
    "\n"
    "Options (anywhere on the command line; the first one wins):\n"
    "  -h, --help                     print this help and exit\n"
    "  --version                      print the version and exit\n"
    "\n"
    "X options, taken by GLUT; any other argument is ignored:\n"
    "  -display DISPLAY               the X server to use instead of $DISPLAY\n"
    "  -geometry GEOMETRY             ignored; the window has its own size and place\n"
    "  -iconic                        ask the window manager to iconify the window\n"
    "  -direct, -indirect             ask for a direct or an indirect OpenGL context\n"
    "  -sync                          talk to the X server synchronously (debugging)\n"
    "  -gldebug                       report OpenGL errors after every frame\n"
    "\n"
    "Controls:\n";

constexpr const char *kFooter = "\nThe manual page, man ncubes, says more.\n";

// GLUT options whose next argument is their value, never one of ours.
bool takesValue(const char *argument) {
  return std::strcmp(argument, "-display") == 0 || std::strcmp(argument, "-geometry") == 0;
}

// Appends `text` from column `column` on, wrapped at spaces to kLineWidth, each new line
// indented to `indent`.
void appendWrapped(std::string &out, const std::string &text, size_t column, size_t indent) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t room = kLineWidth > column ? kLineWidth - column : 1;
    size_t end = text.size();
    if (end - start > room) {
      const size_t space = text.rfind(' ', start + room);
      end = space != std::string::npos && space > start ? space : start + room;
    }
    out.append(text, start, end - start).append("\n");
    start = end;
    while (start < text.size() && text[start] == ' ') ++start;
    if (start < text.size()) out.append(indent, ' ');
    column = indent;
  }
}

// Writes `text` to `out`; 0 when all of it got there, 1 otherwise.
int writeAll(const std::string &text, FILE *out) {
  const bool written = std::fputs(text.c_str(), out) >= 0 && std::fflush(out) == 0;
  if (written) return 0;
  std::fputs("ncubes: cannot write to standard output\n", stderr);
  return 1;
}

}  // namespace

SceneRequest sceneCommandLineRequest(int argc, char **argv) {
  for (int i = 1; i < argc && argv[i]; ++i) {
    const char *argument = argv[i];
    if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0)
      return RequestHelp;
    if (std::strcmp(argument, "--version") == 0) return RequestVersion;
    if (takesValue(argument)) ++i;
  }
  return RequestRun;
}

std::string sceneHelpText() {
  std::string text = kUsage;
  for (const scene_detail::Control &control : scene_detail::kControls) {
    std::string line = std::string("  ") + control.input;
    if (line.size() + 1 < kEffectColumn)
      line.append(kEffectColumn - line.size(), ' ');
    else
      line.append("\n").append(kEffectColumn, ' ');
    text += line;
    appendWrapped(text, control.effect, kEffectColumn, kEffectColumn);
  }
  return text + kFooter;
}

int sceneAnswerRequest(SceneRequest request, FILE *out) {
  switch (request) {
    case RequestHelp: return writeAll(sceneHelpText(), out);
    case RequestVersion: return writeAll("ncubes " NCUBES_VERSION "\n", out);
    case RequestRun: break;
  }
  return 0;
}
