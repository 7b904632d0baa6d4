// How the download's programs end. Every exit of the program (Esc, the menu's entry, the return
// from main, freeglut's exit(1) on a failure) reaches exit(), which the linker sends here
// (--wrap=exit). It does what exit() does for the program, the functions atexit registered and
// the static objects' destructors (console.cpp's message box among them) and its streams
// flushed, and then ends the process with TerminateProcess, which keeps the status as exit()
// would.
//
// ExitProcess, where exit() would go on, ends a process under Wine by Wine's Linux side
// calling the C library's exit(), which runs the exit handlers of the Linux libraries Wine
// loaded for the program, and that after Wine's server was told the process is ending: the
// server kills a process still there half a second later (SIGKILL, status 137). Mesa's handler
// joins its shader-cache thread, which runs at the lowest priority; on a busy machine it can
// wait longer than that for a processor (docs/windows.md). TerminateProcess ends the process
// with the Linux _exit(): no handler left to wait for. On Windows the two end a process alike
// for this program, which holds nothing the system does not free when it ends.
#include <process.h>
#include <windows.h>

#include <cstdio>

extern "C" {

[[noreturn]] void __real_exit(int status);

[[noreturn]] void __wrap_exit(int status) {
  _cexit();
  // Windows' _cexit flushes the streams too; Wine's leaves that to the runtime's unloading,
  // which TerminateProcess skips.
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  __real_exit(status);  // TerminateProcess returns only for another process than its own
}

}  // extern "C"
