// Frame and input-handler benchmarks in the program's real window.
//
//     frame_bench [--benchmark_out=FILE.json --benchmark_out_format=json] [-display :N]
//
// Times the program's display callback at several cube counts, grid off and on, against the
// floor (a frame that only clears and swaps), then the input handlers alone. Prints Google
// Benchmark's table, then a summary of medians, wall time and the drawing thread's processor
// time: each case's ratio to the floor and the cost per cube above the floor. Mesa renders on
// the drawing thread alone unless LP_NUM_THREADS says otherwise (see bench_window.h).
#include "bench_window.h"
#include "fake_glut_input.h"
#include "scene.h"
#include "scene_state.h"
#include "view_internal.h"

#include <viewer/viewer.h>

#include <GL/glut.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kRepetitions = 9;            // the summary takes the median of these
constexpr double kMinSecondsPerRun = 0.1;  // each repetition: at least one frame, and this long
const std::vector<int64_t> kCubeCounts = {1, 7, 100, 1000, 10000};
const std::vector<int64_t> kPerCubeCounts = {1000, 10000};
constexpr int kShift = 1, kCtrl = 2, kAlt = 4;  // GLUT's modifier bits

// ---------------------------------------------------------------------------------------------
// Frames

void floorFrame(benchmark::State &state) {
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
    glFinish();
  }
}

void sceneFrame(benchmark::State &state) {
  scene_detail::cubeCount = static_cast<int32_t>(state.range(0));
  scene_detail::gridShown = static_cast<int>(state.range(1));
  benchDrawFrames(1);  // the renderer compiles what this state needs outside the timing
  for (auto _ : state) benchDrawFrames(1);
  scene_detail::cubeCount = scene_detail::kInitialCubeCount;
  scene_detail::gridShown = 0;
}

BENCHMARK(floorFrame)
    ->Name("frame/floor")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(kMinSecondsPerRun)
    ->Repetitions(kRepetitions)
    ->DisplayAggregatesOnly();
BENCHMARK(sceneFrame)
    ->Name("frame")
    ->ArgsProduct({kCubeCounts, {0, 1}})
    ->ArgNames({"n", "grid"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(kMinSecondsPerRun)
    ->Repetitions(kRepetitions)
    ->DisplayAggregatesOnly();

// ---------------------------------------------------------------------------------------------
// Input handlers, without the frame. The stand-in glutGetModifiers answers the modifiers a
// case sets; the redisplay they post is only counted.

// A left-button drag in the mode the modifiers give, moving back and forth by 10 pixels so that
// the view stays where it was.
void dragMotion(benchmark::State &state) {
  fakeSetModifiers(static_cast<int>(state.range(0)));
  viewMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
  int y = 100;
  for (auto _ : state) {
    y = y == 100 ? 110 : 100;
    viewOnMotion(y, y);
  }
  viewMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, y, y);
  fakeSetModifiers(0);
}

void buttonPress(benchmark::State &state) {
  fakeSetModifiers(kShift);
  int button = GLUT_DOWN;
  for (auto _ : state) {
    viewOnMouse(GLUT_LEFT_BUTTON, button, 100, 100);
    button = button == GLUT_DOWN ? GLUT_UP : GLUT_DOWN;
  }
  fakeSetModifiers(0);
}

void letterKey(benchmark::State &state) {
  unsigned char key = 'x';
  for (auto _ : state) {
    sceneKeyboard(key, 100, 100);
    key = key == 'x' ? 'X' : 'x';
  }
}

void arrowKey(benchmark::State &state) {
  int key = GLUT_KEY_LEFT;
  for (auto _ : state) {
    viewOnSpecial(key, 100, 100);
    key = key == GLUT_KEY_LEFT ? GLUT_KEY_RIGHT : GLUT_KEY_LEFT;
  }
}

// For scale: a window-size query, which every label makes twice and freeglut answers with a
// round trip to the X server.
void windowWidthQuery(benchmark::State &state) {
  for (auto _ : state) benchmark::DoNotOptimize(glutGet(GLUT_WINDOW_WIDTH));
}

BENCHMARK(dragMotion)
    ->Name("motion")
    ->ArgName("modifiers")
    ->Arg(kShift)
    ->Arg(kShift | kCtrl)
    ->Arg(kCtrl)
    ->Arg(kAlt)
    ->Arg(kCtrl | kAlt)
    ->Repetitions(kRepetitions)
    ->DisplayAggregatesOnly();
BENCHMARK(buttonPress)->Name("button")->Repetitions(kRepetitions)->DisplayAggregatesOnly();
BENCHMARK(letterKey)->Name("key")->Repetitions(kRepetitions)->DisplayAggregatesOnly();
BENCHMARK(arrowKey)->Name("special_key")->Repetitions(kRepetitions)->DisplayAggregatesOnly();
BENCHMARK(windowWidthQuery)
    ->Name("glutGet_window_width")
    ->Repetitions(kRepetitions)
    ->DisplayAggregatesOnly();

// ---------------------------------------------------------------------------------------------
// Summary

// A case's name without the repetition settings: "frame/n:7/grid:0".
std::string caseName(const benchmark::BenchmarkName &name) {
  return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
}

// Google Benchmark's console table, keeping the medians for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  // Median wall and processor time of one case, in seconds; negative when it did not run.
  struct Median {
    double wall = -1.0;
    double cpu = -1.0;
  };

  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
        medians_[caseName(run.run_name)] = {run.GetAdjustedRealTime() / unit,
                                            run.GetAdjustedCPUTime() / unit};
      }
    ConsoleReporter::ReportRuns(runs);
  }

  Median median(const std::string &name) const {
    const auto found = medians_.find(name);
    return found == medians_.end() ? Median{} : found->second;
  }

 private:
  std::map<std::string, Median> medians_;
};

std::string frameName(int64_t n, int grid) {
  return "frame/n:" + std::to_string(n) + "/grid:" + std::to_string(grid);
}

bool perCubeCase(int64_t n) {
  return std::find(std::begin(kPerCubeCounts), std::end(kPerCubeCounts), n) !=
         std::end(kPerCubeCounts);
}

void printFrameSummary(const SummaryReporter &results) {
  const SummaryReporter::Median floor = results.median("frame/floor");
  if (floor.wall <= 0) return;  // filtered out: nothing to compare with
  std::printf(
      "\nFrames of the 300 x 200 window, LP_NUM_THREADS=%s: medians of %d repetitions, "
      "wall time and\nthe processor time of the drawing thread; per cube: the time "
      "above the floor divided by n\n\n",
      benchRendererThreads().c_str(), kRepetitions);
  std::printf(
      "| frame | wall (ms) | x floor | CPU (ms) | per cube, wall (us) | per cube, CPU (us) |\n");
  std::printf("|---|---:|---:|---:|---:|---:|\n");
  std::printf("| floor: clear and swap | %.3f | 1.0 | %.3f | | |\n", floor.wall * 1e3,
              floor.cpu * 1e3);
  double perCube[2][2] = {};  // [first or last per-cube count][wall or CPU]
  for (int64_t n : kCubeCounts)
    for (int grid : {0, 1}) {
      const SummaryReporter::Median m = results.median(frameName(n, grid));
      if (m.wall <= 0) continue;
      std::printf("| n = %lld, grid %s | %.3f | %.1f | %.3f | ", static_cast<long long>(n),
                  grid ? "on" : "off", m.wall * 1e3, m.wall / floor.wall, m.cpu * 1e3);
      if (perCubeCase(n)) {
        const double wall = (m.wall - floor.wall) / static_cast<double>(n) * 1e6;
        const double cpu = (m.cpu - floor.cpu) / static_cast<double>(n) * 1e6;
        std::printf("%.2f | %.2f |\n", wall, cpu);
        if (!grid) {
          const int which = n == kPerCubeCounts.front() ? 0 : 1;
          perCube[which][0] = wall;
          perCube[which][1] = cpu;
        }
      } else {
        std::printf("| |\n");
      }
    }
  if (perCube[0][0] > 0 && perCube[1][0] > 0)
    std::printf("\nPer cube at n = %lld against n = %lld, grid off: %.2f (wall), %.2f (CPU)\n",
                static_cast<long long>(kPerCubeCounts.back()),
                static_cast<long long>(kPerCubeCounts.front()), perCube[1][0] / perCube[0][0],
                perCube[1][1] / perCube[0][1]);
}

void printHandlerSummary(const SummaryReporter &results) {
  const std::pair<const char *, const char *> handlers[] = {
      {"motion/modifiers:1", "motion, Shift drag (turn)"},
      {"motion/modifiers:3", "motion, Shift+Ctrl drag (roll)"},
      {"motion/modifiers:2", "motion, Ctrl drag (zoom)"},
      {"motion/modifiers:4", "motion, Alt drag (pan)"},
      {"motion/modifiers:6", "motion, Ctrl+Alt drag (no effect)"},
      {"button", "left press or release with Shift"},
      {"key", "key x or X"},
      {"special_key", "left or right arrow"},
      {"glutGet_window_width", "for scale: glutGet(GLUT_WINDOW_WIDTH)"},
  };
  bool header = false;
  for (const auto &[name, label] : handlers) {
    const SummaryReporter::Median m = results.median(name);
    if (m.wall <= 0) continue;
    if (!header) {
      std::printf("\nInput handlers alone, medians of %d repetitions\n\n", kRepetitions);
      std::printf("| event | wall (ns) | CPU (ns) |\n|---|---:|---:|\n");
      header = true;
    }
    std::printf("| %s | %.1f | %.1f |\n", label, m.wall * 1e9, m.cpu * 1e9);
  }
}

}  // namespace

int main(int argc, char **argv) {
  // Repetitions of all cases run in a shuffled order unless the command line says otherwise,
  // so that a busy spell on a shared machine spreads over the cases instead of hitting one.
  std::vector<char *> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  args.push_back(nullptr);
  argc = static_cast<int>(args.size()) - 1;
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  benchOpenWindow(&argc, argv);
  benchmark::AddCustomContext("LP_NUM_THREADS", benchRendererThreads());
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printFrameSummary(reporter);
  printHandlerSummary(reporter);
  benchmark::Shutdown();
  benchExit(0);
}
