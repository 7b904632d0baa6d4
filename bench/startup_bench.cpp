// Start-up time of the viewer against the smallest GLUT program with the same window: from the
// moment the process is started to the first frame on the screen, over several runs on one
// private X server, the two programs taking turns.
//
//     startup_bench [RUNS]
#include "xdriver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultRuns = 21;
constexpr auto kPoll = std::chrono::milliseconds(2);  // fine enough for times of ~100 ms
constexpr double kPatience = xdriver::kPatience;
constexpr const char *kTitle = "n cubes";
constexpr const char *kSingleThreaded = "0";

struct Contender {
  const char *label;
  std::string path;
  std::vector<double> seconds;
};

bool anyLit(const xdriver::Image &image) {
  return std::any_of(image.pixels.begin(), image.pixels.end(), [](uint32_t p) { return p != 0; });
}

// Seconds from starting the program to the first capture of its window that shows a picture,
// which must then hold still; negative when it never came.
double timeToFirstFrame(const xdriver::VirtualDisplay &screen, const std::string &path) {
  Display *display = screen.display();
  const auto start = Clock::now();
  xdriver::Program program(screen, {path});
  const auto deadline = start + std::chrono::duration<double>(kPatience);
  Window window = 0;
  double seconds = -1.0;
  while (Clock::now() < deadline) {
    if (!window) window = xdriver::findWindow(display, kTitle, 0.0);
    if (window && anyLit(xdriver::capture(display, window))) {
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
      break;
    }
    std::this_thread::sleep_for(kPoll);
  }
  if (seconds >= 0 && xdriver::waitForPicture(display, window).width == 0) seconds = -1.0;
  return seconds;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[(n / 2) - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char **argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : kDefaultRuns;
  if (runs < 1) {
    std::fprintf(stderr, "usage: startup_bench [RUNS]\n");
    return 2;
  }
  setenv("LP_NUM_THREADS", kSingleThreaded, 0);  // the programs inherit it

  std::vector<Contender> contenders = {
      {"minimal GLUT window (clear and swap)", MINIMAL_PROGRAM, {}},
      {"ncubes", NCUBES_PROGRAM, {}}};
  try {
    xdriver::VirtualDisplay screen;
    Display *display = screen.display();
    // A first start of each warms the file cache and is not counted.
    for (int run = -1; run < runs; ++run)
      for (Contender &c : contenders) {
        const double seconds = timeToFirstFrame(screen, c.path);
        if (seconds < 0) {
          std::fprintf(stderr, "startup_bench: %s showed no picture\n", c.path.c_str());
          return 1;
        }
        if (run >= 0) c.seconds.push_back(seconds);
        // The next start must not find the window of this one.
        xdriver::waitUntil([&] { return xdriver::findWindow(display, kTitle, 0.0) == 0; });
      }
  } catch (const std::exception &error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }

  const double base = median(contenders[0].seconds);
  std::printf("\nStart-up to the first frame on screen, LP_NUM_THREADS=%s, medians of %d runs\n\n",
              std::getenv("LP_NUM_THREADS"), runs);
  std::printf("| program | median (ms) | fastest (ms) | x minimal |\n|---|---:|---:|---:|\n");
  for (const Contender &c : contenders) {
    const double m = median(c.seconds);
    std::printf("| %s | %.1f | %.1f | %.2f |\n", c.label, m * 1e3,
                *std::min_element(c.seconds.begin(), c.seconds.end()) * 1e3, m / base);
  }
  return 0;
}
