// The table of input sequences (input-sequences) played on the program itself with real X
// input: each row's keys, buttons and pointer moves through XTest, and the view state they
// leave against the row's values. The page in the browsers is held to the same table.
#include "program_loop.h"
#include "view_internal.h"

#include <scene.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kStartX = 150, kStartY = 100;  // where each row starts the pointer
constexpr double kTolerance = 1e-6;          // of a value, relative: the table keeps 9 digits

struct Row {
  int line = 0;
  std::string name;
  std::vector<std::string> steps;
  std::vector<std::pair<std::string, double>> expected;
};

std::vector<Row> readTable() {
  std::ifstream file(NCUBES_INPUT_SEQUENCES);
  std::vector<Row> rows;
  std::string text;
  for (int line = 1; std::getline(file, text); ++line) {
    std::istringstream words(text);
    Row row;
    row.line = line;
    if (!(words >> row.name) || row.name[0] == '#') continue;
    for (std::string word; words >> word;) {
      const size_t equals = word.find('=');
      if (equals == std::string::npos)
        row.steps.push_back(word);
      else
        row.expected.emplace_back(word.substr(0, equals), std::stod(word.substr(equals + 1)));
    }
    rows.push_back(row);
  }
  return rows;
}

// The view state's fields by the names the page's window.ncubesViewState() gives them.
std::map<std::string, double> stateNow() {
  const ViewState &v = viewState();
  return {{"mode", v.mode},
          {"dragging", v.dragging},
          {"turnX", v.turnX},
          {"turnY", v.turnY},
          {"turnZ", v.turnZ},
          {"zoom", v.zoom},
          {"panX", v.panX},
          {"panY", v.panY},
          {"keyAngleX", v.keyAngleX},
          {"keyAngleY", v.keyAngleY},
          {"keyAngleZ", v.keyAngleZ},
          {"cubeCount", sceneCubeCount()},
          {"gridShown", sceneGridShown()}};
}

// The X key of a modifier word without its + or -.
const std::map<std::string, std::string> kModifierKeys = {{"shift", "Shift_L"},
                                                          {"rshift", "Shift_R"},
                                                          {"ctrl", "Control_L"},
                                                          {"rctrl", "Control_R"},
                                                          {"alt", "Alt_L"}};

// Plays one step; false when the table's word means nothing.
bool play(Display *d, const std::string &step) {
  int x = 0, y = 0;
  char end = 0;
  if (step == "press" || step == "release" || step == "rpress" || step == "rrelease") {
    const int button = step == "rpress" || step == "rrelease" ? 3 : 1;
    if (step == "press" || step == "rpress")
      xdriver::pressButton(d, button);
    else
      xdriver::releaseButton(d, button);
  } else if (step.rfind("key:", 0) == 0) {
    xdriver::typeKey(d, step.substr(4));
  } else if (std::sscanf(step.c_str(), "%d,%d%c", &x, &y, &end) == 2) {
    xdriver::movePointer(d, programWindow(), x, y);
  } else {
    const bool pressed = !step.empty() && step.back() == '+';
    const bool letGo = !step.empty() && step.back() == '-';
    const auto key = kModifierKeys.find(step.substr(0, step.size() - 1));
    if ((!pressed && !letGo) || key == kModifierKeys.end()) return false;
    if (pressed)
      xdriver::pressKey(d, key->second);
    else
      xdriver::releaseKey(d, key->second);
  }
  settle();
  // The right press opens the menu: the next step meets it open.
  if (step == "rpress") return pumpUntil(menuInUse);
  return true;
}

}  // namespace

TEST(InputSequences, EachLeavesTheViewStateTheTableGives) {
  const std::vector<Row> rows = readTable();
  ASSERT_GE(rows.size(), 10u) << "the table " << NCUBES_INPUT_SEQUENCES << " was not read";
  Display *d = driverDisplay();
  for (const Row &row : rows) {
    SCOPED_TRACE("input-sequences line " + std::to_string(row.line) + ": " + row.name);
    viewer_detail::view = viewAtStart();
    xdriver::movePointer(d, programWindow(), kStartX, kStartY);
    settle();
    for (const std::string &step : row.steps) {
      if (step == "desktop-only") continue;
      ASSERT_TRUE(play(d, step)) << "the step " << step;
    }
    ASSERT_FALSE(menuInUse()) << "the row left the menu open";
    const std::map<std::string, double> now = stateNow();
    std::string seen;
    for (const auto &[field, value] : now) seen += " " + field + "=" + std::to_string(value);
    for (const auto &[field, wanted] : row.expected) {
      const auto found = now.find(field);
      ASSERT_NE(found, now.end()) << "no field " << field;
      EXPECT_NEAR(found->second, wanted, kTolerance * std::max(1.0, std::fabs(wanted)))
          << field << "; the state:" << seen;
    }
  }
}
