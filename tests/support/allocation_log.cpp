#include "allocation_log.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

// glibc's allocator under its own names, which the replacements below forward to.
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void *__libc_valloc(size_t size);
void *__libc_pvalloc(size_t size);
}

// The logger's own code lives in one section, so that its frames can be told apart on a stack.
#define LOGGER_CODE __attribute__((section("allocation_log_code"), noinline))
extern "C" const char __start_allocation_log_code[];
extern "C" const char __stop_allocation_log_code[];

namespace {

constexpr int kStackSlots = 1 << 13;  // distinct call stacks kept, in an open-addressed table
constexpr int kStackDepth = 48;
constexpr int kStacksShown = 5;   // of our own allocation sites, in the report
constexpr int kFramesShown = 16;  // innermost frames of each
constexpr const char *kRuntimes[] = {"libc.so", "libstdc++.so", "libgcc_s.so", "libm.so"};

// One distinct call stack and how many allocations came through it.
struct Stack {
  int count;
  int depth;
  void *frames[kStackDepth];
};

Stack stacks[kStackSlots];
int allocations = 0;
int unkept = 0;  // allocations whose stack found no free slot
bool logging = false;
bool (*loggingWhen)() = nullptr;
pthread_t mainThread;
bool inLogger = false;  // backtrace may allocate itself; only the main thread gets this far

LOGGER_CODE void keepStack(void *const *frames, int depth) {
  size_t hash = static_cast<size_t>(depth);
  for (int f = 0; f < depth; ++f) hash = hash * 31 + reinterpret_cast<size_t>(frames[f]);
  for (int probe = 0; probe < kStackSlots; ++probe) {
    Stack &slot = stacks[(hash + probe) % kStackSlots];
    if (slot.count == 0) {
      slot.depth = depth;
      std::memcpy(slot.frames, frames, sizeof(void *) * depth);
    } else if (slot.depth != depth ||
               std::memcmp(slot.frames, frames, sizeof(void *) * depth) != 0) {
      continue;
    }
    ++slot.count;
    return;
  }
  ++unkept;
}

LOGGER_CODE void noteAllocation() {
  if (!__atomic_load_n(&logging, __ATOMIC_RELAXED) || !pthread_equal(pthread_self(), mainThread) ||
      inLogger || !loggingWhen())
    return;
  inLogger = true;
  ++allocations;
  void *frames[kStackDepth];
  keepStack(frames, backtrace(frames, kStackDepth));
  inLogger = false;
}

bool inLoggerCode(const void *address) {
  const char *a = static_cast<const char *>(address);
  return a >= __start_allocation_log_code && a < __stop_allocation_log_code;
}

const char *baseName(const char *path) {
  const char *slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

bool isRuntime(const char *path) {
  return std::any_of(std::begin(kRuntimes), std::end(kRuntimes), [&](const char *runtime) {
    return std::strncmp(baseName(path), runtime, std::strlen(runtime)) == 0;
  });
}

std::string describe(void *address) {
  Dl_info info{};
  char line[512];
  if (!dladdr(address, &info) || !info.dli_fname) {
    std::snprintf(line, sizeof line, "  %p\n", address);
  } else {
    const long offset =
        static_cast<long>(static_cast<char *>(address) - static_cast<char *>(info.dli_fbase));
    std::snprintf(line, sizeof line, "  %s+0x%lx %s\n", baseName(info.dli_fname), offset,
                  info.dli_sname ? info.dli_sname : "");
  }
  return line;
}

// ", called from F": the nearest function of the test binary outward of frame `from`, which
// made the library call (named when the binary exports its symbols).
std::string callerInBinary(const Stack &stack, int from, const void *binaryBase) {
  for (int f = from + 1; f < stack.depth; ++f) {
    Dl_info info{};
    if (!dladdr(stack.frames[f], &info) || info.dli_fbase != binaryBase) continue;
    if (!info.dli_sname) return ", called from the program";
    int status = 0;
    char *name = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    std::string caller = ", called from " + std::string(status == 0 ? name : info.dli_sname);
    std::free(name);
    return caller;
  }
  return "";
}

}  // namespace

extern "C" {
LOGGER_CODE void *malloc(size_t size) {
  noteAllocation();
  return __libc_malloc(size);
}
LOGGER_CODE void *calloc(size_t count, size_t size) {
  noteAllocation();
  return __libc_calloc(count, size);
}
LOGGER_CODE void *realloc(void *pointer, size_t size) {
  noteAllocation();
  return __libc_realloc(pointer, size);
}
LOGGER_CODE void *memalign(size_t alignment, size_t size) {
  noteAllocation();
  return __libc_memalign(alignment, size);
}
LOGGER_CODE void *aligned_alloc(size_t alignment, size_t size) {
  noteAllocation();
  return __libc_memalign(alignment, size);
}
LOGGER_CODE int posix_memalign(void **result, size_t alignment, size_t size) {
  noteAllocation();
  void *pointer = __libc_memalign(alignment, size);
  if (!pointer) return 12;  // ENOMEM
  *result = pointer;
  return 0;
}
LOGGER_CODE void *valloc(size_t size) {
  noteAllocation();
  return __libc_valloc(size);
}
LOGGER_CODE void *pvalloc(size_t size) {
  noteAllocation();
  return __libc_pvalloc(size);
}
}  // extern "C"

void allocationLogStart(bool (*when)()) {
  void *warmUp[1];
  backtrace(warmUp, 1);  // its first call loads the unwinder, which allocates: not in the log
  mainThread = pthread_self();
  loggingWhen = when;
  allocations = unkept = 0;
  for (Stack &slot : stacks) slot.count = 0;
  __atomic_store_n(&logging, true, __ATOMIC_RELEASE);
}

void allocationLogStop() { __atomic_store_n(&logging, false, __ATOMIC_RELEASE); }

AllocationReport allocationLogReport() {
  Dl_info self{};
  dladdr(reinterpret_cast<void *>(&allocationLogReport), &self);
  AllocationReport report;
  report.total = allocations;
  int ourStackCount = 0;
  for (const Stack &entry : stacks) {
    if (entry.count == 0) continue;
    std::string owner = "(stack ends in the runtimes)";
    bool ours = false;
    for (int f = 0; f < entry.depth; ++f) {
      if (inLoggerCode(entry.frames[f])) continue;
      Dl_info info{};
      if (!dladdr(entry.frames[f], &info) || !info.dli_fname) {
        owner = "(code outside any library)";  // generated code, such as the renderer's
        break;
      }
      if (isRuntime(info.dli_fname)) continue;
      ours = info.dli_fbase == self.dli_fbase;
      owner = baseName(info.dli_fname);
      if (!ours) owner += callerInBinary(entry, f, self.dli_fbase);
      break;
    }
    if (!ours) {
      report.byLibrary[owner] += entry.count;
      continue;
    }
    report.ours += entry.count;
    if (++ourStackCount > kStacksShown) continue;
    report.ourStacks += std::to_string(entry.count) + " allocations from:\n";
    for (int f = 0; f < entry.depth && f < kFramesShown; ++f)
      report.ourStacks += describe(entry.frames[f]);
  }
  // Nothing is known of allocations whose stack was not kept: they count as ours.
  report.ours += unkept;
  return report;
}
