// snapshot: runs a viewer on its own virtual X server, plays a short input script (keys,
// drags with modifiers, resizes), saves what the window then shows as PNG, and stops
// everything it started. See snapshot_script.cpp for the command line.
#include "snapshot_script.h"
#include "xdriver.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace {

// Plays one step and waits until the window shows its outcome; returns that picture, or an
// empty one when the program ended or the picture did not change within the driver's
// patience: a step without a visible effect is a mistake in the script or in the program.
xdriver::Image play(const snapshot::Step &step, xdriver::Program &program, Display *display,
                    Window window, const xdriver::Image &before) {
  std::function<bool(const xdriver::Image &)> shown = [&](const xdriver::Image &now) {
    return now != before;
  };
  switch (step.kind) {
    case snapshot::Step::Key:
      // Keys go to the window under the pointer.
      xdriver::movePointer(display, window, before.width / 2, before.height / 2);
      xdriver::typeKey(display, step.key, step.modifiers);
      break;
    case snapshot::Step::Drag:
      xdriver::drag(display, window, step.modifiers, step.fromX, step.fromY, step.toX, step.toY);
      break;
    case snapshot::Step::Resize:
      xdriver::resize(display, window, step.width, step.height);
      shown = [&](const xdriver::Image &now) {
        return xdriver::redrawnAfterResize(now, before, step.width, step.height);
      };
      break;
  }
  // An empty capture with the program gone means the window went with it.
  xdriver::Image after = xdriver::waitForSettled(display, window, [&](const xdriver::Image &now) {
    return now.width > 0 ? shown(now) : !program.running();
  });
  return after;
}

// PREFIX-NNN.png, the name --frames gives picture `index` (0: the first, before any step).
std::string frameName(const std::string &prefix, size_t index) {
  char number[16];
  std::snprintf(number, sizeof number, "-%03zu.png", index);
  return prefix + number;
}

// Saves a picture, or says why not.
bool save(const xdriver::Image &picture, const std::string &path) {
  if (xdriver::savePng(picture, path)) return true;
  std::fprintf(stderr, "snapshot: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  snapshot::Command command;
  std::string error;
  if (!snapshot::parseCommand(std::vector<std::string>(argv + 1, argv + argc), &command, &error)) {
    std::fprintf(stderr, "snapshot: %s\n%s", error.c_str(), snapshot::kUsage);
    return 2;
  }
  if (command.help) {
    std::fputs(snapshot::kUsage, stdout);
    return 0;
  }

  try {
    xdriver::VirtualDisplay screen;
    xdriver::Program program(screen, command.program);
    Display *display = screen.display();
    const Window window = xdriver::findWindow(display, command.title);
    if (!window) {
      std::fprintf(stderr, "snapshot: no window titled \"%s\" appeared\n%s", command.title.c_str(),
                   program.errorOutput().c_str());
      return 1;
    }
    // Without a window manager, a window whose program leaves its place to one lands at
    // (-1, -1), partly off the screen, where X cannot read it back: place it as one would.
    const xdriver::Geometry place = xdriver::geometry(display, window);
    if (place.x < 0 || place.y < 0)
      xdriver::move(display, window, std::max(place.x, 0), std::max(place.y, 0));
    xdriver::Image picture = xdriver::waitForPicture(display, window);
    if (picture.width == 0) {
      std::fprintf(stderr, "snapshot: the window showed no picture\n");
      return 1;
    }
    const bool frames = !command.frames.empty();
    if (frames && !save(picture, frameName(command.frames, 0))) return 1;
    for (size_t i = 0; i < command.steps.size(); ++i) {
      picture = play(command.steps[i], program, display, window, picture);
      if (picture.width == 0) {
        std::fprintf(stderr, "snapshot: %s after step %zu of the script\n%s",
                     program.running() ? "the picture did not change" : "the program ended", i + 1,
                     program.errorOutput().c_str());
        return 1;
      }
      if (frames && !save(picture, frameName(command.frames, i + 1))) return 1;
    }
    if (!save(picture, command.out)) return 1;
  } catch (const std::exception &failure) {
    std::fprintf(stderr, "snapshot: %s\n", failure.what());
    return 1;
  }
  std::printf("%s\n", command.out.c_str());
  return 0;
}
