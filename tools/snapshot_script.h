#pragma once
// The snapshot tool's command line: where to save, which window, the input script to play
// and the program to run. Parsing only; playing it is the tool's job.
#include <string>
#include <vector>

namespace snapshot {

// One input step, played in command-line order.
struct Step {
  enum Kind { Key, Drag, Resize };
  Kind kind = Key;
  unsigned modifiers = 0;  // xdriver::Modifier bits held for a key or a drag
  std::string key;         // Key: an X keysym name ("space", "Up") or one character ("+")
  int fromX = 0, fromY = 0, toX = 0, toY = 0;  // Drag: window pixels from the top-left
  int width = 0, height = 0;                   // Resize: the new window size

  bool operator==(const Step &other) const {
    return kind == other.kind && modifiers == other.modifiers && key == other.key &&
           fromX == other.fromX && fromY == other.fromY && toX == other.toX && toY == other.toY &&
           width == other.width && height == other.height;
  }
};

struct Command {
  bool help = false;              // --help: print the usage and do nothing else
  std::string out;                // the PNG to write
  std::string frames;             // --frames PREFIX: every picture of the run as PREFIX-NNN.png
  std::string title = "n cubes";  // the window to find
  std::vector<Step> steps;
  std::vector<std::string> program;  // the program and its arguments
};

// The usage line.
extern const char *const kUsage;

// Parses the arguments after the tool's own name; false with a reason in `error` when they
// do not make a command. A --help among the options makes a command of its own.
bool parseCommand(const std::vector<std::string> &arguments, Command *command, std::string *error);

}  // namespace snapshot
