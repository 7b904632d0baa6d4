// snapshot: runs a viewer on its own virtual X server, plays a short input script (keys,
// drags with modifiers, resizes), saves what the window then shows as PNG, and stops
// everything it started. See snapshot_script.cpp for the command line.
#include "snapshot_script.h"
#include "xdriver.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace {

// Plays one step and waits until the window shows its outcome; returns that picture, or an
// empty one when the program ended. A step that changes nothing visible waits out the
// driver's patience and leaves the picture as it was.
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
  const xdriver::Image after = xdriver::waitForSteady(
      display, window,
      [&](const xdriver::Image &now) { return now.width > 0 ? shown(now) : !program.running(); });
  if (after.width > 0 || !program.running()) return after;
  std::fprintf(stderr, "snapshot: the picture did not change after a step\n");
  return xdriver::capture(display, window);
}

}  // namespace

int main(int argc, char **argv) {
  snapshot::Command command;
  std::string error;
  if (!snapshot::parseCommand(std::vector<std::string>(argv + 1, argv + argc), &command, &error)) {
    std::fprintf(stderr, "snapshot: %s\n%s", error.c_str(), snapshot::kUsage);
    return 2;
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
    xdriver::Image picture = xdriver::waitForPicture(display, window);
    if (picture.width == 0) {
      std::fprintf(stderr, "snapshot: the window showed no picture\n");
      return 1;
    }
    for (const snapshot::Step &step : command.steps) {
      picture = play(step, program, display, window, picture);
      if (picture.width == 0) {
        std::fprintf(stderr, "snapshot: the program ended during the script\n%s",
                     program.errorOutput().c_str());
        return 1;
      }
    }
    if (!xdriver::savePng(picture, command.out)) {
      std::fprintf(stderr, "snapshot: cannot write %s\n", command.out.c_str());
      return 1;
    }
  } catch (const std::exception &failure) {
    std::fprintf(stderr, "snapshot: %s\n", failure.what());
    return 1;
  }
  std::printf("%s\n", command.out.c_str());
  return 0;
}
