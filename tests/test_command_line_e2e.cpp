// Command lines a user may get wrong: no display, a display that is not there, odd window
// geometry, options nobody knows and very long arguments. GLUT reads the command line; each
// ends either in the program's usual window or in GLUT's own message and status 1, never in a
// crash.
#include "unused_display.h"
#include "viewer_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr size_t kLongArgument = 100000;  // characters; the system allows 131,072 per argument
constexpr size_t kLongNumber = 50000;     // digits of each number of a long geometry

std::vector<std::string> withProgram(const std::vector<std::string> &arguments) {
  std::vector<std::string> argv = {NCUBES_PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

// GLUT's one line about a failure, as it prints it.
std::string glutMessage(const std::string &text) {
  return "freeglut (" NCUBES_PROGRAM "): " + text + "\n";
}

// The program ends with status 1 and GLUT's message as all it wrote.
void expectGlutFailure(xdriver::Program &program, const std::string &message) {
  int status = -1;
  ASSERT_TRUE(program.waitExit(&status)) << "still running";
  EXPECT_EQ(status, 1);
  EXPECT_EQ(program.errorOutput(), glutMessage(message));
}

}  // namespace

TEST(CommandLine, WithoutAnyDisplayGlutSaysSoAndTheProgramFails) {
  xdriver::Program program(withProgram({}));  // DISPLAY unset
  expectGlutFailure(program, "failed to open display ''");
}

TEST(CommandLine, DisplaysThatCannotBeOpenedEndWithGlutsMessage) {
  const std::string absent = unusedDisplay();
  const std::string longName(kLongArgument, 'd');
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } const cases[] = {
      {{"-display", absent}, "failed to open display '" + absent + "'"},
      {{"-display", longName}, "failed to open display '" + longName + "'"},
      {{"-display"}, "-display parameter must be followed by display name"},
      {{"-geometry"}, "-geometry parameter must be followed by window geometry settings"},
  };
  xdriver::VirtualDisplay screen;  // DISPLAY names it; the options must win over it
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back().substr(0, 40));
    xdriver::Program program(screen, withProgram(c.arguments));
    expectGlutFailure(program, c.message);
  }
}

TEST(CommandLine, OddGeometryUnknownOptionsAndLongArgumentsStillGiveTheWindow) {
  const std::string longNumber(kLongNumber, '9');
  const std::vector<std::string> cases[] = {
      {"-geometry", "0x0"},
      {"-geometry", "-5x-5"},
      {"-geometry", "100000x100000"},
      {"-geometry", "100000x100000-99999-99999"},
      {"-geometry", longNumber + "x" + longNumber},
      {"--frobnicate", "-zz", "plain"},
      {std::string(kLongArgument, 'a')},
  };
  for (const std::vector<std::string> &arguments : cases) {
    SCOPED_TRACE(arguments.front() + " " + arguments.back().substr(0, 40));
    ViewerSession viewer(arguments);
    // The program asks for its own size and place after GLUT has read the command line.
    ASSERT_NO_FATAL_FAILURE(expectFirstWindow(viewer));
    // And it answers.
    xdriver::typeKey(viewer.display(), "x");
    EXPECT_NE(viewer.changedFrom(viewer.first), viewer.first);
    EXPECT_EQ(viewer.program.errorOutput(), "");
  }
}
