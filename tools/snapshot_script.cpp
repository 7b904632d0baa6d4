// Parsing of the snapshot tool's options and input script.
#include "snapshot_script.h"

#include "xdriver.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace snapshot {

const char *const kUsage =
    "usage: snapshot --out FILE.png [--title TITLE] [--keys \"KEY ...\"]\n"
    "                [--drag MODIFIERS X,Y X,Y] [--resize WIDTHxHEIGHT] ... [--] PROGRAM [ARG...]\n"
    "  KEY: an X keysym name (space, Up, Escape) or one character (+), after optional\n"
    "       modifiers (ctrl+Up, shift+alt+Left); MODIFIERS: none, shift, ctrl, alt or a\n"
    "       combination (shift+ctrl); steps are played in the order given.\n";

namespace {

constexpr long kMaxWindowSide = 32767;  // X sizes are 16-bit

// The modifier bit for a name, or 0.
unsigned modifierNamed(const std::string &name) {
  if (name == "shift") return xdriver::Shift;
  if (name == "ctrl" || name == "control") return xdriver::Ctrl;
  if (name == "alt") return xdriver::Alt;
  return 0;
}

// A whole decimal integer in [low, high].
bool parseInt(const std::string &text, long low, long high, int *value) {
  if (text.empty()) return false;
  char *end = nullptr;
  errno = 0;
  const long n = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || n < low || n > high) return false;
  *value = static_cast<int>(n);
  return true;
}

// "shift+ctrl" or "none".
bool parseModifiers(const std::string &text, unsigned *modifiers) {
  *modifiers = 0;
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
  const size_t at = text.find(separator);
  return at != std::string::npos && parseInt(text.substr(0, at), low, high, a) &&
         parseInt(text.substr(at + 1), low, high, b);
}

// "ctrl+Up": modifier prefixes, then the key; "+" and "ctrl++" are the plus key.
bool parseKey(std::string token, Step *step) {
  for (size_t plus; (plus = token.find('+')) != std::string::npos;) {
    const unsigned bit = modifierNamed(token.substr(0, plus));
    if (!bit) break;
    step->modifiers |= bit;
    token.erase(0, plus + 1);
  }
  step->key = token;
  return !token.empty();
}

}  // namespace

bool parseCommand(const std::vector<std::string> &arguments, Command *command, std::string *error) {
  *command = Command{};
  size_t at = 0;
  // The option's next argument, or false with a reason.
  auto value = [&](const std::string &option, std::string *text) {
    if (at + 1 >= arguments.size()) {
      *error = option + " needs a value";
      return false;
    }
    *text = arguments[++at];
    return true;
  };
  for (; at < arguments.size() && arguments[at].rfind("--", 0) == 0; ++at) {
    const std::string &option = arguments[at];
    if (option == "--") {
      ++at;
      break;
    }
    std::string text;
    if (option == "--out" || option == "--title") {
      if (!value(option, &text)) return false;
      (option == "--out" ? command->out : command->title) = text;
    } else if (option == "--keys") {
      if (!value(option, &text)) return false;
      std::istringstream keys(text);
      std::string key;
      bool any = false;
      while (keys >> key) {
        Step step;
        if (!parseKey(key, &step)) {
          *error = "--keys: no key in \"" + key + "\"";
          return false;
        }
        command->steps.push_back(step);
        any = true;
      }
      if (!any) {
        *error = "--keys needs at least one key";
        return false;
      }
    } else if (option == "--drag") {
      if (at + 3 >= arguments.size()) {
        *error = "--drag needs MODIFIERS X,Y X,Y";
        return false;
      }
      Step step;
      step.kind = Step::Drag;
      if (!parseModifiers(arguments[at + 1], &step.modifiers)) {
        *error = "--drag: bad modifiers \"" + arguments[at + 1] + "\"";
        return false;
      }
      for (int end = 0; end < 2; ++end) {
        const std::string &point = arguments[at + 2 + end];
        int *x = end ? &step.toX : &step.fromX;
        int *y = end ? &step.toY : &step.fromY;
        if (!parsePair(point, ',', -kMaxWindowSide, kMaxWindowSide, x, y)) {
          *error = "--drag: bad point \"" + point + "\" (want X,Y)";
          return false;
        }
      }
      at += 3;
      command->steps.push_back(step);
    } else if (option == "--resize") {
      if (!value(option, &text)) return false;
      Step step;
      step.kind = Step::Resize;
      if (!parsePair(text, 'x', 1, kMaxWindowSide, &step.width, &step.height)) {
        *error = "--resize: bad size \"" + text + "\" (want WIDTHxHEIGHT)";
        return false;
      }
      command->steps.push_back(step);
    } else {
      *error = "unknown option " + option;
      return false;
    }
  }
  if (command->out.empty()) {
    *error = "--out is required";
    return false;
  }
  if (at >= arguments.size()) {
    *error = "no program to run";
    return false;
  }
  command->program.assign(arguments.begin() + static_cast<long>(at), arguments.end());
  return true;
}

}  // namespace snapshot
