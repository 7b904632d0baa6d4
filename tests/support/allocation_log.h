#pragma once
// Heap allocations made by the program, attributed by call stack. A test binary that links
// allocation_log.cpp has its malloc family replaced (forwarding to glibc's own); between
// start and stop, every allocation made on the main thread while `when` holds is logged with
// its call stack. Operator new allocates through malloc and is logged with it.
#include <map>
#include <string>

// Starts logging allocations made while `when()` is true.
void allocationLogStart(bool (*when)());

// Stops logging.
void allocationLogStop();

// What the logged allocations came from. An allocation is ours when the first caller on its
// stack outside the C and C++ runtimes (malloc, strdup, operator new, std::string...) is code
// of the test binary, into which the program is linked; otherwise it belongs to the shared
// library that called, for instance Mesa inside a GL call the program made.
struct AllocationReport {
  int total = 0;
  int ours = 0;
  // Allocations not ours, by the library that made them and the function of ours that called it.
  std::map<std::string, int> byLibrary;
  std::string ourStacks;  // the call stacks of ours, for the failure message
};

AllocationReport allocationLogReport();
