// The Windows download's programs as a Windows user meets them, run under Wine: their window
// carries the ncubes icon; --help and --version print what the Linux program prints, whether
// the program was given a pipe (MSYS2's shell, a redirection) or started from a console
// without one (cmd, PowerShell); and a failure's message reaches the user, on that pipe or
// console, and in a message box when the program has neither (a double-click).
//
// The environment names what they run: NCUBES_WINE64, NCUBES_WINDOWS_FOLDER (the unpacked
// zip), NCUBES_LINUX_PROGRAM, NCUBES_ANSWER_BOX (tests/windows_answer_box.cpp, built for
// Windows), NCUBES_ICON (desktop/icons/ncubes.ico), NCUBES_ICOTOOL and NCUBES_WORK_DIR.
#include "desktop.h"
#include "unused_display.h"
#include "xdriver.h"

#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool, Status) would rename gtest's own names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kBoxSeconds = 25;  // how long the answering program waits for a box, within
                                 // the driver's patience for the program itself

// The environment variable `name`; the test cannot go on without it.
std::string variable(const char *name) {
  const char *value = std::getenv(name);
  if (value == nullptr || *value == '\0') throw std::runtime_error(std::string("no ") + name);
  return value;
}

std::string wine() { return variable("NCUBES_WINE64"); }
std::string windowsProgram(const std::string &name) {
  return variable("NCUBES_WINDOWS_FOLDER") + "/" + name + ".exe";
}

// What a finished run gave: its status and its standard output and error together.
struct Finished {
  int status = -1;
  std::string output;
};

// Runs `argv` to its end, its standard output sent where its standard error goes; on
// `displayName` when one is given, else with DISPLAY unset.
Finished run(const std::vector<std::string> &argv, const std::string &displayName = "") {
  std::vector<std::string> merged = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 1>&2"};
  merged.insert(merged.end(), argv.begin(), argv.end());
  Finished result;
  if (displayName.empty()) {
    xdriver::Program program(merged);
    EXPECT_TRUE(program.waitExit(&result.status)) << argv.back() << ": still running";
    result.output = program.errorOutput();
  } else {
    xdriver::Program program(displayName, merged);
    EXPECT_TRUE(program.waitExit(&result.status)) << argv.back() << ": still running";
    result.output = program.errorOutput();
  }
  return result;
}

// Single-quoted for a shell.
std::string quoted(const std::string &word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The text a terminal shows for Wine's console output: its cursor moves forward become the
// spaces they skip, its other control sequences and carriage returns go.
std::string screenText(const std::string &terminal) {
  std::string text;
  for (size_t i = 0; i < terminal.size(); ++i) {
    if (terminal[i] == '\r') continue;
    if (terminal[i] != '\033' || i + 1 >= terminal.size() || terminal[i + 1] != '[') {
      text += terminal[i];
      continue;
    }
    size_t end = i + 2;
    while (end < terminal.size() && (terminal[end] < '@' || terminal[end] > '~')) ++end;
    if (end < terminal.size() && terminal[end] == 'C') {
      const std::string count = terminal.substr(i + 2, end - i - 2);
      text.append(count.empty() ? 1 : std::stoul(count), ' ');
    }
    i = end;
  }
  return text;
}

// `text` without the character `gone`.
std::string without(std::string text, char gone) {
  text.erase(std::remove(text.begin(), text.end(), gone), text.end());
  return text;
}

// What Wine's start says when the program could not be started at all.
constexpr const char *kNotStarted = "Application could not be started";
// How many times the program is started from a console before that counts as the answer.
constexpr int kConsoleStarts = 3;

// The program started as a console's command is under Windows: from a console program, with
// no handles of its own (start /wait passes none and waits). `script` gives Wine's console a
// terminal, whose screen comes back as text. Under load Wine's CreateProcess, which start calls
// for an .exe with a new console, once failed with ERROR_INTERNAL_ERROR (what it returns when
// the new process ends before its start-up is done; start's message names ShellExecuteEx all
// the same): the program never ran, so it is started again, a few times at most.
Finished runFromConsole(const std::string &exe, const std::vector<std::string> &arguments) {
  std::string command = quoted(wine()) + " start /wait /unix " + quoted(exe);
  for (const std::string &argument : arguments) command += " " + quoted(argument);
  Finished finished;
  for (int start = 1; start <= kConsoleStarts; ++start) {
    finished = run({"/usr/bin/script", "--quiet", "--return", "--command", command, "/dev/null"});
    if (without(screenText(finished.output), '\n').find(kNotStarted) == std::string::npos) break;
    std::fprintf(stderr, "Wine could not start %s from its console (start %d of %d): %s\n",
                 exe.c_str(), start, kConsoleStarts, finished.output.c_str());
  }
  return finished;
}

// What the Linux program writes for `arguments` after freeglut's "freeglut (PROGRAM): ", or
// all it writes when that is not there.
std::string linuxMessage(const std::vector<std::string> &arguments, int *status) {
  std::vector<std::string> argv = {variable("NCUBES_LINUX_PROGRAM")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const Finished onLinux = run(argv);
  *status = onLinux.status;
  const size_t at = onLinux.output.rfind("freeglut (", 0) == 0 ? onLinux.output.find("): ") : 0;
  return at == std::string::npos || at == 0 ? onLinux.output : onLinux.output.substr(at + 3);
}

// `text` with Windows' line endings.
std::string withCrLf(const std::string &text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// Each test starts and ends with no Wine server running for the prefix: the desktop a server
// starts with takes the display of the first program, which may have had none.
class WindowsProgram : public ::testing::Test {
 protected:
  void SetUp() override { endWine(); }
  void TearDown() override { endWine(); }
  static void endWine() {
    const std::string launcher = wine();
    const Finished ended = run({launcher.substr(0, launcher.rfind('/')) + "/wineserver", "--wait"});
    EXPECT_EQ(ended.status, 0) << ended.output;
  }
};

TEST_F(WindowsProgram, HelpAndVersionPrintWhatTheLinuxProgramPrints) {
  const std::string exe = windowsProgram("ncubes");
  for (const char *option : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(option);
    const Finished onLinux = run({variable("NCUBES_LINUX_PROGRAM"), option});
    ASSERT_EQ(onLinux.status, 0);
    const Finished piped = run({wine(), exe, option});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.output, withCrLf(onLinux.output));
    const Finished console = runFromConsole(exe, {option});
    EXPECT_EQ(console.status, 0);
    EXPECT_EQ(screenText(console.output), onLinux.output);
  }
}

TEST_F(WindowsProgram, AFailureReachesAPipeOrTheConsoleWithStatus1) {
  const std::string exe = windowsProgram("ncubes");
  // freeglut's own failure, the same on both systems.
  const std::vector<std::string> ambiguous = {"-direct", "-indirect"};
  int linuxStatus = -1;
  const std::string ambiguity = linuxMessage(ambiguous, &linuxStatus);
  ASSERT_EQ(linuxStatus, 1);
  struct Case {
    std::vector<std::string> arguments;
    std::string display;
    std::string message;  // what follows freeglut's "freeglut (PROGRAM): "
  } const cases[] = {
      {ambiguous, "", ambiguity},
      // Wine's X11 driver finds no X server there: freeglut gets no window.
      {{}, unusedDisplay(), "Failed to create a window (n cubes)!\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> argv = {wine(), exe};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const Finished piped = run(argv, c.display);
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.output.rfind("freeglut (", 0), 0u) << piped.output;
    EXPECT_NE(piped.output.find("): " + withCrLf(c.message)), std::string::npos) << piped.output;
  }
  const Finished console = runFromConsole(exe, ambiguous);
  EXPECT_EQ(console.status, 1);
  // The console breaks the line of the program's long name at its width.
  EXPECT_NE(without(screenText(console.output), '\n').find("): " + without(ambiguity, '\n')),
            std::string::npos)
      << console.output;
}

TEST_F(WindowsProgram, WithoutPipeOrConsoleAMessageBoxShowsWhatItWrote) {
  const std::string exe = windowsProgram("ncubes");
  struct Case {
    std::vector<std::string> arguments;
    std::string shown;  // what the Linux program writes, after freeglut's program name
    int status = -1;    // and its status
  } cases[] = {{{"-direct", "-indirect"}, "", -1}, {{"--version"}, "", -1}};
  for (Case &c : cases) c.shown = linuxMessage(c.arguments, &c.status);
  xdriver::VirtualDisplay screen;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.shown);
    // start /wait gives the program no handles and no console: as a double-click does.
    std::vector<std::string> argv = {wine(), "start", "/wait", "/unix", exe};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    xdriver::Program program(screen, argv);
    const Finished answer =
        run({wine(), variable("NCUBES_ANSWER_BOX"), "ncubes", std::to_string(kBoxSeconds)},
            screen.name());
    EXPECT_EQ(answer.status, 0) << answer.output;
    EXPECT_NE(without(answer.output, '\r').find(c.shown), std::string::npos) << answer.output;
    int status = -1;
    ASSERT_TRUE(program.waitExit(&status)) << "still running once its box was answered";
    EXPECT_EQ(status, c.status);
  }
}

// Wine's server kills a process that is still there half a second after it told the server it
// was ending (SIGKILL: status 137); a program that ends through ExitProcess runs the exit
// handlers of Wine's Linux libraries in that half second, which a busy machine can hold up
// (docs/windows.md). Here a Linux library loaded into the program holds them up for longer,
// and the program's status must stand: after --version, a failure, and Esc in its window.
TEST_F(WindowsProgram, TheStatusStandsWhenTheLinuxSideWouldEndSlowly) {
  const std::string exe = windowsProgram("ncubes");
  const std::vector<std::string> slowly = {"/usr/bin/env",
                                           "LD_PRELOAD=" + variable("NCUBES_SLOW_UNIX_EXIT"),
                                           "NCUBES_SLOW_EXIT_PROCESS=ncubes.exe", wine(), exe};
  const auto withArguments = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), slowly.begin(), slowly.end());
    return arguments;
  };
  xdriver::VirtualDisplay screen;
  xdriver::Program program(screen, slowly);
  const Window window = xdriver::findWindow(screen.display(), "n cubes");
  ASSERT_NE(window, 0u) << program.errorOutput();
  // Keys reach a Windows program's window once a click made it the active one: an Esc before
  // that is lost, and the next click and Esc end the program.
  constexpr int kTries = 3;
  constexpr double kEndSeconds = 10.0;  // an Esc that arrived ends the program well within this
  const xdriver::Geometry size = xdriver::geometry(screen.display(), window);
  int status = -1;
  bool ended = false;
  for (int i = 0; i < kTries && !ended; ++i) {
    xdriver::movePointer(screen.display(), window, size.width / 2, size.height / 2);
    xdriver::pressButton(screen.display(), 1);
    xdriver::releaseButton(screen.display(), 1);
    xdriver::typeKey(screen.display(), "Escape");
    ended = program.waitExit(&status, kEndSeconds);
  }
  ASSERT_TRUE(ended) << "still running after " << kTries << " clicks and Esc";
  EXPECT_EQ(status, 0) << program.errorOutput();

  // A server whose desktop has a display would give it to the programs without one.
  endWine();
  const Finished version = run(withArguments({"--version"}));
  EXPECT_EQ(version.status, 0) << version.output;
  EXPECT_EQ(version.output.rfind("ncubes ", 0), 0u) << version.output;
  const Finished failure = run(withArguments({"-direct", "-indirect"}));
  EXPECT_EQ(failure.status, 1) << failure.output;
}

// A picture of a window's icon, pixels 0xRRGGBB composed over black as loadPng does.
struct Icon {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// The pictures of the window's _NET_WM_ICON: width, height, then ARGB pixels, for each.
std::vector<Icon> windowIcons(Display *display, Window window) {
  std::vector<Icon> icons;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char *data = nullptr;
  const Atom property = XInternAtom(display, "_NET_WM_ICON", False);
  if (XGetWindowProperty(display, window, property, 0, LONG_MAX, False, XA_CARDINAL, &type, &format,
                         &count, &left, &data) != Success ||
      data == nullptr)
    return icons;
  // Xlib hands 32-bit items as longs.
  const unsigned long *items = reinterpret_cast<const unsigned long *>(data);
  for (unsigned long i = 0; format == 32 && i + 2 <= count;) {
    Icon icon;
    icon.width = static_cast<int>(items[i]);
    icon.height = static_cast<int>(items[i + 1]);
    i += 2;
    const unsigned long size = static_cast<unsigned long>(icon.width) * icon.height;
    if (icon.width <= 0 || icon.height <= 0 || i + size > count) break;
    for (unsigned long p = 0; p < size; ++p, ++i) {
      const uint32_t argb = static_cast<uint32_t>(items[i]);
      const uint32_t alpha = argb >> 24;
      const auto over = [&](int shift) {  // one channel composed over black
        return ((((argb >> shift) & 0xffu) * alpha + 127) / 255) << shift;
      };
      icon.pixels.push_back(over(16) | over(8) | over(0));
    }
    icons.push_back(icon);
  }
  XFree(data);
  return icons;
}

TEST_F(WindowsProgram, TheWindowCarriesTheNcubesIconsPictures) {
  // The icon file's pictures as PNG files, named by icotool ..._WxHxDEPTH.png.
  const std::string pictures = variable("NCUBES_WORK_DIR") + "/icon-pictures";
  ASSERT_EQ(run({"/bin/sh", "-c", "rm -rf \"$0\" && mkdir -p \"$0\"", pictures}).status, 0);
  ASSERT_EQ(run({variable("NCUBES_ICOTOOL"), "--extract", "--output=" + pictures,
                 variable("NCUBES_ICON")})
                .status,
            0);
  const auto picture = [&](int width, int height) {
    const std::string size = "_" + std::to_string(width) + "x" + std::to_string(height) + "x";
    xdriver::Image image;
    for (const auto &entry : std::filesystem::directory_iterator(pictures)) {
      if (entry.path().filename().string().find(size) != std::string::npos) {
        EXPECT_TRUE(xdriver::loadPng(entry.path().string(), &image)) << entry.path();
      }
    }
    return image;
  };

  // Wine gives a window's class icon to its X window when a window manager manages it.
  for (const auto &[program, title] : {std::pair{"ncubes", "n cubes"}, {"teapot", "teapot"}}) {
    SCOPED_TRACE(program);
    xdriver::Desktop desktop(xdriver::DesktopKind::Openbox);
    xdriver::Program running(desktop.name(), {wine(), windowsProgram(program)});
    const Window window = xdriver::findWindow(desktop.display(), title);
    ASSERT_NE(window, 0u) << running.errorOutput();
    ASSERT_TRUE(desktop.waitUntilManaged(window));
    std::vector<Icon> icons;
    ASSERT_TRUE(xdriver::waitUntil(
        [&] { return !(icons = windowIcons(desktop.display(), window)).empty(); }));
    bool big = false;
    for (const Icon &icon : icons) {
      SCOPED_TRACE(std::to_string(icon.width) + " x " + std::to_string(icon.height));
      big = big || (icon.width == 32 && icon.height == 32);
      const xdriver::Image wanted = picture(icon.width, icon.height);
      ASSERT_EQ(wanted.width, icon.width) << "ncubes.ico has no picture of that size";
      ASSERT_EQ(wanted.height, icon.height);
      EXPECT_EQ(wanted.pixels, icon.pixels);
    }
    EXPECT_TRUE(big) << "no 32 x 32 picture, the size of a window's icon on Windows";
  }
}

}  // namespace
