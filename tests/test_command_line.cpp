// The program's own options: which command lines ask for the help or the version, and which
// go to GLUT untouched.
#include "scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

SceneRequest requestOf(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "ncubes");
  std::vector<char *> argv(arguments.size() + 1, nullptr);  // ends with a null, as main's does
  // The arguments stay writable, as main's are: data() of a string that is not const.
  std::transform(arguments.begin(), arguments.end(), argv.begin(),
                 // cppcheck-suppress constParameterReference
                 [](std::string &argument) { return argument.data(); });
  return sceneCommandLineRequest(static_cast<int>(arguments.size()), argv.data());
}

}  // namespace

TEST(CommandLine, HelpAndVersionWhereverTheyStandButAsAnOptionsValue) {
  const struct {
    std::vector<std::string> arguments;
    SceneRequest request;
  } cases[] = {
      {{}, RequestRun},
      {{"--help"}, RequestHelp},
      {{"-h"}, RequestHelp},
      {{"--version"}, RequestVersion},
      {{"-display", ":0", "--help"}, RequestHelp},
      {{"-iconic", "--version"}, RequestVersion},
      // The first one wins.
      {{"--version", "--help"}, RequestVersion},
      {{"-h", "--version"}, RequestHelp},
      // The value of -display or -geometry is GLUT's, whatever it says.
      {{"-display", "--help"}, RequestRun},
      {{"-geometry", "-h", "-display", "--version"}, RequestRun},
      {{"-display", "-h", "-h"}, RequestHelp},
      // Near misses and other options go to GLUT, which ignores what it does not know.
      {{"-help"}, RequestRun},
      {{"--h"}, RequestRun},
      {{"--helpful"}, RequestRun},
      {{"-version"}, RequestRun},
      {{"-V"}, RequestRun},
      {{"help"}, RequestRun},
      {{"-display"}, RequestRun},
  };
  for (const auto &c : cases) {
    std::string line;
    for (const std::string &argument : c.arguments) line += " " + argument;
    EXPECT_EQ(requestOf(c.arguments), c.request) << "ncubes" << line;
  }
}

TEST(CommandLine, HelpLinesFitEightyColumns) {
  const std::string help = sceneHelpText();
  size_t start = 0;
  while (start < help.size()) {
    const size_t end = help.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "the help ends without a newline";
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
    start = end + 1;
  }
}
