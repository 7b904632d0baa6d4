// Parsing of the snapshot tool's options and input script.
#include "snapshot_script.h"

#include "xdriver.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <sstream>

namespace snapshot {

const char *const kUsage =
    "usage: snapshot --out FILE.png [--frames PREFIX] [--title TITLE] [--keys \"KEY ...\"]\n"
    "                [--drag MODIFIERS X,Y X,Y] [--resize WIDTHxHEIGHT] [--times N] ...\n"
    "                [--] PROGRAM [ARG...]\n"
    "  KEY: an X keysym name (space, Up, Escape) or one character (+), after optional\n"
    "       modifiers (ctrl+Up, shift+alt+Left); MODIFIERS: none, shift, ctrl, alt or a\n"
    "       combination (shift+ctrl); steps are played in the order given; --times N plays\n"
    "       the step before it N times in all.\n"
    "Runs PROGRAM on its own virtual X server, plays the steps, waits after each until the\n"
    "window shows its outcome, and saves the window as PNG. With --frames it also saves the\n"
    "first picture and the picture after each step as PREFIX-000.png, PREFIX-001.png, ...\n"
    "snapshot --help prints this.\n";

namespace {

// It bounds drag coordinates on both sides of zero and resize sides from 1 up.
constexpr long kMaxWindowSide = 32767;  // X sizes are 16-bit
constexpr long kMaxTimes = 1000;        // --times: more is a mistake, not a script

// The modifier bit for a name, or 0.
unsigned modifierNamed(const std::string &name) {
  // A result of 0 is how parseKey tells where the modifier prefixes end.
  if (name == "shift") return xdriver::Shift;
  if (name == "ctrl" || name == "control") return xdriver::Ctrl;
  if (name == "alt") return xdriver::Alt;
  return 0;
}

// A whole decimal integer in [low, high].
bool parseInt(const std::string &text, long low, long high, int *value) {
  // Without this check, strtol on "" leaves end at the terminator, and "" would read as 0.
  if (text.empty()) return false;
  char *end = nullptr;
  // strtol sets ERANGE on overflow but never clears errno, so a stale value must not count.
  errno = 0;
  const long n = std::strtol(text.c_str(), &end, 10);
  // The end check rejects trailing text such as "12a".
  if (errno != 0 || *end != '\0' || n < low || n > high) return false;
  *value = static_cast<int>(n);
  return true;
}

// "shift+ctrl" or "none".
bool parseModifiers(const std::string &text, unsigned *modifiers) {
  *modifiers = 0;
  // An empty text yields no names and so fails at the end; an empty name, as in "shift++ctrl",
  // fails in the loop.
  if (text == "none") return true;
  std::istringstream names(text);
  std::string name;
  while (std::getline(names, name, '+')) {
    const unsigned bit = modifierNamed(name);
    if (!bit) return false;
    *modifiers |= bit;
  }
  return *modifiers != 0;
}

// "X,Y" or "WIDTHxHEIGHT": two integers around a separator.
bool parsePair(const std::string &text, char separator, long low, long high, int *a, int *b) {
  // The split is at the first separator, so "1,2,3" fails: "2,3" is not a whole integer.
  const size_t at = text.find(separator);
  return at != std::string::npos && parseInt(text.substr(0, at), low, high, a) &&
         parseInt(text.substr(at + 1), low, high, b);
}

// "ctrl+Up": modifier prefixes, then the key; "+" and "ctrl++" are the plus key.
bool parseKey(std::string token, Step *step) {
  // For "ctrl++", the prefix "ctrl" is eaten, then the empty prefix before the remaining "+" stops
  // the loop and the key is "+". A prefix that is no modifier, as in "a+b", stops the loop too,
  // leaving the whole token as the key. "ctrl+" leaves no key and fails.
  for (size_t plus; (plus = token.find('+')) != std::string::npos;) {
    const unsigned bit = modifierNamed(token.substr(0, plus));
    if (!bit) break;
    step->modifiers |= bit;
    token.erase(0, plus + 1);
  }
  step->key = token;
  return !token.empty();
}

// --keys "K ...": one step per key.
bool parseKeys(const std::string &text, Command *command, std::string *error) {
  std::istringstream keys(text);
  bool any = false;
  // Keys are split on whitespace, and `any` is set after each key is added.
  for (std::string key; keys >> key; any = true) {
    Step step;
    if (!parseKey(key, &step)) {
      *error = "--keys: no key in \"" + key + "\"";
      return false;
    }
    command->steps.push_back(step);
  }
  // Reached with text that is empty or only whitespace.
  if (!any) *error = "--keys needs at least one key";
  return any;
}

// --drag MODIFIERS X,Y X,Y, its three values in `values`.
bool parseDrag(const std::string *values, Command *command, std::string *error) {
  Step step;
  step.kind = Step::Drag;
  if (!parseModifiers(values[0], &step.modifiers)) {
    *error = "--drag: bad modifiers \"" + values[0] + "\"";
    return false;
  }
  // Drag points may be negative, that is, left of or above the window.
  if (!parsePair(values[1], ',', -kMaxWindowSide, kMaxWindowSide, &step.fromX, &step.fromY) ||
      !parsePair(values[2], ',', -kMaxWindowSide, kMaxWindowSide, &step.toX, &step.toY)) {
    *error = "--drag: bad points \"" + values[1] + " " + values[2] + "\" (want X,Y X,Y)";
    return false;
  }
  command->steps.push_back(step);
  return true;
}

// --resize WIDTHxHEIGHT.
bool parseResize(const std::string &text, Command *command, std::string *error) {
  Step step;
  step.kind = Step::Resize;
  if (!parsePair(text, 'x', 1, kMaxWindowSide, &step.width, &step.height)) {
    *error = "--resize: bad size \"" + text + "\" (want WIDTHxHEIGHT)";
    return false;
  }
  command->steps.push_back(step);
  return true;
}

// --times N: the step before played N times in all.
bool parseTimes(const std::string &text, Command *command, std::string *error) {
  int times = 0;
  // Only the last step is repeated: --keys "a b" --times 3 gives a, b, b, b.
  if (command->steps.empty()) {
    *error = "--times follows no step";
    return false;
  }
  if (!parseInt(text, 1, kMaxTimes, &times)) {
    *error = "--times: bad count \"" + text + "\" (want 1 to " + std::to_string(kMaxTimes) + ")";
    return false;
  }
  const Step step = command->steps.back();
  // The step is already there once, so times - 1 copies are added; --times 1 changes nothing.
  command->steps.insert(command->steps.end(), static_cast<size_t>(times - 1), step);
  return true;
}

// Number of values each option takes.
int valuesOf(const std::string &option) {
  if (option == "--out" || option == "--frames" || option == "--title" || option == "--keys" ||
      option == "--resize" || option == "--times")
    return 1;
  if (option == "--drag") return 3;
  return -1;
}

// One option with its values.
bool parseOption(const std::string &option, const std::string *values, Command *command,
                 std::string *error) {
  // --out and --title never fail here; an empty --out is caught after all options are read.
  if (option == "--out") command->out = values[0];
  if (option == "--frames") {
    command->frames = values[0];
    if (command->frames.empty()) *error = "--frames needs a prefix";
    return !command->frames.empty();
  }
  if (option == "--title") command->title = values[0];
  if (option == "--keys") return parseKeys(values[0], command, error);
  if (option == "--drag") return parseDrag(values, command, error);
  if (option == "--resize") return parseResize(values[0], command, error);
  if (option == "--times") return parseTimes(values[0], command, error);
  return true;
}

}  // namespace

bool parseCommand(const std::vector<std::string> &arguments, Command *command, std::string *error) {
  *command = Command{};
  size_t at = 0;
  // Options are only read while an argument starts with "--"; the first other one begins the
  // program. "--" ends the options, so a program whose name starts with "--" can still be given.
  while (at < arguments.size() && arguments[at].rfind("--", 0) == 0) {
    const std::string &option = arguments[at++];
    if (option == "--") break;
    // --help returns at once, skipping the checks for --out and for a program.
    if (option == "--help") {
      command->help = true;
      return true;
    }
    const int count = valuesOf(option);
    if (count < 0) {
      *error = "unknown option " + option;
      return false;
    }
    // The values are checked to be present before &arguments[at] is taken, so parseOption reads
    // only existing elements.
    if (at + count > arguments.size()) {
      *error = option + " needs " + std::to_string(count) + " value(s)";
      return false;
    }
    if (!parseOption(option, &arguments[at], command, error)) return false;
    at += count;
  }
  if (command->out.empty()) {
    *error = "--out is required";
    return false;
  }
  if (at >= arguments.size()) {
    *error = "no program to run";
    return false;
  }
  // Everything from the first argument that is not an option on becomes the program and its
  // arguments.
  command->program.assign(arguments.begin() + static_cast<std::ptrdiff_t>(at), arguments.end());
  return true;
}

}  // namespace snapshot
