// The snapshot tool's command line: options, the input script and the program to run.
#include "snapshot_script.h"
#include "xdriver.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using snapshot::Step;

std::vector<std::string> words(const std::string &line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

Step key(const std::string &name, unsigned modifiers = 0) {
  Step step;
  step.key = name;
  step.modifiers = modifiers;
  return step;
}

Step drag(unsigned modifiers, int fromX, int fromY, int toX, int toY) {
  Step step;
  step.kind = Step::Drag;
  step.modifiers = modifiers;
  step.fromX = fromX;
  step.fromY = fromY;
  step.toX = toX;
  step.toY = toY;
  return step;
}

Step resize(int width, int height) {
  Step step;
  step.kind = Step::Resize;
  step.width = width;
  step.height = height;
  return step;
}

}  // namespace

TEST(SnapshotCommand, ScriptStepsComeInTheOrderGiven) {
  snapshot::Command command;
  std::string error;
  // --keys takes one argument holding several keys, as a shell passes "space + +".
  std::vector<std::string> arguments = {
      "--out",    "grid.png", "--keys",   "space + ctrl+Up shift+alt+Left ctrl++",
      "--drag",   "shift",    "100,100",  "160,80",
      "--resize", "400x300",  "--drag",   "shift+ctrl",
      "-5,0",     "7,-9",     "--keys",   "Escape",
      "--title",  "teapot",   "--frames", "turn/f",
      "prog",     "--out",    "x"};
  ASSERT_TRUE(snapshot::parseCommand(arguments, &command, &error)) << error;
  EXPECT_EQ(command.out, "grid.png");
  EXPECT_EQ(command.title, "teapot");
  EXPECT_EQ(command.frames, "turn/f");
  const std::vector<Step> expected = {key("space"),
                                      key("+"),
                                      key("Up", xdriver::Ctrl),
                                      key("Left", xdriver::Shift | xdriver::Alt),
                                      key("+", xdriver::Ctrl),
                                      drag(xdriver::Shift, 100, 100, 160, 80),
                                      resize(400, 300),
                                      drag(xdriver::Shift | xdriver::Ctrl, -5, 0, 7, -9),
                                      key("Escape")};
  EXPECT_EQ(command.steps, expected);
  // Everything from the program on is the program's own, options included.
  EXPECT_EQ(command.program, (std::vector<std::string>{"prog", "--out", "x"}));
}

TEST(SnapshotCommand, TimesRepeatsTheStepBeforeIt) {
  snapshot::Command command;
  std::string error;
  const std::vector<std::string> arguments = {"--out",   "a.png",  "--keys",   "x y", "--times",
                                              "3",       "--drag", "ctrl",     "1,2", "3,4",
                                              "--times", "1",      "--resize", "9x8", "prog"};
  ASSERT_TRUE(snapshot::parseCommand(arguments, &command, &error)) << error;
  // Only the last key of --keys repeats; --times 1 plays the step once, as without it.
  const std::vector<Step> expected = {
      key("x"), key("y"), key("y"), key("y"), drag(xdriver::Ctrl, 1, 2, 3, 4), resize(9, 8)};
  EXPECT_EQ(command.steps, expected);
}

TEST(SnapshotCommand, DefaultsAndTheEndOfOptions) {
  snapshot::Command command;
  std::string error;
  ASSERT_TRUE(
      snapshot::parseCommand(words("--out a.png -- --prog -geometry 0x0"), &command, &error))
      << error;
  EXPECT_EQ(command.title, "n cubes");
  EXPECT_EQ(command.frames, "");  // no pictures but the last
  EXPECT_TRUE(command.steps.empty());
  EXPECT_EQ(command.program, words("--prog -geometry 0x0"));
}

TEST(SnapshotCommand, RejectsWhatIsNotACommand) {
  const char *const cases[] = {
      "",                                      // nothing
      "prog",                                  // no --out
      "--out a.png",                           // no program
      "--out",                                 // option without its value
      "--out a.png --keys",                    // likewise
      "--out a.png --bogus prog",              // unknown option
      "--out a.png --drag shift 1,2 prog",     // a drag needs two points
      "--out a.png --drag meta 1,2 3,4 prog",  // unknown modifier
      "--out a.png --drag shift++ctrl 1,2 3,4 prog",
      "--out a.png --drag shift 1;2 3,4 prog",  // bad point
      "--out a.png --drag shift 1,2 3,4x prog",
      "--out a.png --resize 0x300 prog",  // X refuses empty windows
      "--out a.png --resize 400 prog",
      "--out a.png --resize 400x99999 prog",
      "--out a.png --resize -4x3 prog",
      "--out a.png --frames",        // --frames without its prefix
      "--out a.png --times 2 prog",  // --times with no step before it
      "--out a.png --keys x --times 0 prog",
      "--out a.png --keys x --times 1001 prog",
      "--out a.png --keys x --times 2x prog",
  };
  for (const char *line : cases) {
    snapshot::Command command;
    std::string error;
    EXPECT_FALSE(snapshot::parseCommand(words(line), &command, &error)) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
  // --keys "" (an empty script) is a mistake too; a shell would pass it as one empty word.
  snapshot::Command command;
  std::string error;
  EXPECT_FALSE(snapshot::parseCommand({"--out", "a.png", "--keys", "", "prog"}, &command, &error));
  // So is an empty --frames prefix, which would name the frames "-000.png" in the working folder.
  EXPECT_FALSE(
      snapshot::parseCommand({"--out", "a.png", "--frames", "", "prog"}, &command, &error));
}

TEST(SnapshotCommand, HelpAmongTheOptionsAsksForNothingElse) {
  for (const char *line : {"--help", "--keys space --help", "--out a.png --help prog"}) {
    snapshot::Command command;
    std::string error;
    ASSERT_TRUE(snapshot::parseCommand(words(line), &command, &error)) << line << ": " << error;
    EXPECT_TRUE(command.help) << line;
  }
  // After the program, --help is the program's own.
  snapshot::Command command;
  std::string error;
  ASSERT_TRUE(snapshot::parseCommand(words("--out a.png -- prog --help"), &command, &error));
  EXPECT_FALSE(command.help);
  EXPECT_EQ(command.program, words("prog --help"));
}
