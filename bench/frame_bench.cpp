// Frame and input-handler benchmarks in the program's real window.
//
//     frame_bench [--benchmark_out=FILE.json --benchmark_out_format=json] [-display :N]
//
// Times the program's display callback at several cube counts, grid off and on, against the
// floor (a frame that only clears and swaps), then the input handlers alone. Prints Google
// Benchmark's table, then a summary of medians: each case's ratio to the floor and the cost
// per cube above the floor.
#include "bench_window.h"
#include "fake_glut_input.h"
#include "scene.h"
#include "scene_state.h"
#include "view_internal.h"

#include <viewer/viewer.h>

#include <GL/glut.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>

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

  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medianSeconds_[caseName(run.run_name)] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }

  // Median in seconds of the named case, or a negative value when it did not run.
  double median(const std::string &name) const {
    const auto found = medianSeconds_.find(name);
    return found == medianSeconds_.end() ? -1.0 : found->second;
  }

 private:
  std::map<std::string, double> medianSeconds_;
};

std::string frameName(int64_t n, int grid) {
  return "frame/n:" + std::to_string(n) + "/grid:" + std::to_string(grid);
}

void printSummary(const SummaryReporter &results) {
  const double floor = results.median("frame/floor");
  if (floor <= 0) return;  // filtered out: nothing to compare with
  std::printf("\nFrame of the 300 x 200 window, LP_NUM_THREADS=%s, medians of %d repetitions\n",
              benchRendererThreads().c_str(), kRepetitions);
  std::printf("(per cube: the frame's time above the floor divided by n)\n\n");
  std::printf(
      "| n | grid off (ms) | x floor | grid on (ms) | x floor | per cube, grid off (us) |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|\n");
  std::printf("| floor | %.3f | 1.0 | | | |\n", floor * 1e3);
  for (int64_t n : kCubeCounts) {
    const double off = results.median(frameName(n, 0));
    const double on = results.median(frameName(n, 1));
    if (off <= 0 || on <= 0) continue;
    std::printf("| %lld | %.3f | %.1f | %.3f | %.1f | ", static_cast<long long>(n), off * 1e3,
                off / floor, on * 1e3, on / floor);
    bool perCube = false;
    for (int64_t m : kPerCubeCounts) perCube = perCube || m == n;
    if (perCube) std::printf("%.2f", (off - floor) / static_cast<double>(n) * 1e6);
    std::printf(" |\n");
  }
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchOpenWindow(&argc, argv);
  benchmark::AddCustomContext("LP_NUM_THREADS", benchRendererThreads());
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printSummary(reporter);
  benchmark::Shutdown();
  benchExit(0);
}
