// Loaded into a program with LD_PRELOAD: when the process named by NCUBES_SLOW_EXIT_PROCESS
// (its name in /proc/self/comm) ends through the C library's exit(), this library's exit
// handler holds the end up for kSeconds, as Mesa's does on a busy machine where the
// shader-cache thread it joins waits for a processor. A process ended by _exit() runs no
// handler and is not held. Every other process the library is loaded into (Wine's own, started
// with the program) ends as it would.
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr time_t kSeconds = 2;  // well past the half second Wine's server gives an ending process

struct SlowExit {
  ~SlowExit() {
    const char *wanted = std::getenv("NCUBES_SLOW_EXIT_PROCESS");
    std::string name;
    std::getline(std::ifstream("/proc/self/comm"), name);
    if (wanted == nullptr || name != wanted) return;
    const timespec wait = {kSeconds, 0};
    nanosleep(&wait, nullptr);
  }
} slowExit;

}  // namespace
