// Where the download's programs write. They are linked for Windows' GUI subsystem, so Windows
// opens no console for them, and started by a double-click or from a console prompt they get
// no standard handles. Linked into each of them, this unit settles each standard stream before
// main runs:
// - a handle the program was given stays (a pipe or a file: MSYS2's shell, a redirection);
// - else, started from a console (cmd, PowerShell), the stream writes on that console;
// - else no one would see it: what it gets is kept in a temporary file and shown in a message
//   box when the program ends, so that a failure's message (freeglut's errors end the program
//   with exit(1)) reaches a user who double-clicked the program.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kOutputFd = 1;  // the descriptors of standard output and standard error
constexpr int kErrorFd = 2;
constexpr DWORD kMostShown = 8192;  // bytes a message box shows at most; the help fits

// A stream that writes into a temporary file, deleted when the program ends.
struct Kept {
  HANDLE file = INVALID_HANDLE_VALUE;  // the program's own handle, for reading back
};

Kept keptOutput;  // standard output, when nothing else would see it
Kept keptError;   // standard error, likewise

// Whether the program was given a handle for that stream.
bool hasHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// Points the C stream `stream`, descriptor `fd`, at `handle`, which it then owns; false (and
// `handle` closed) when it cannot. A stream that had no handle at start has no descriptor
// either (msvcrt gives it -2), and freopen refuses such a stream under Wine: the descriptor is
// set in the stream itself, whose structure msvcrt's headers declare. Unbuffered, so that all
// of it is out whichever way the program ends.
bool pointAt(FILE *stream, int fd, HANDLE handle) {
  const int opened = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_TEXT);
  if (opened < 0) {
    CloseHandle(handle);
    return false;
  }
  const bool pointed = _dup2(opened, fd) == 0;
  _close(opened);
  if (!pointed) return false;
  if (_fileno(stream) != fd) stream->_file = fd;
  std::setvbuf(stream, nullptr, _IONBF, 0);
  return true;
}

// Points `stream` at the console the program attached to: its handle opened here and given to
// the stream, where the usual freopen of "CONOUT$" fails under Wine (see pointAt).
bool pointAtConsole(FILE *stream, int fd) {
  const HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  return console != INVALID_HANDLE_VALUE && pointAt(stream, fd, console);
}

// Points `stream` into a new temporary file, deleted when the program ends, and keeps a handle
// of it in `kept` for reading back; false when no file could be made.
bool keepIn(Kept *kept, FILE *stream, int fd) {
  wchar_t folder[MAX_PATH + 1];
  wchar_t path[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"ncu", 0, path) == 0)
    return false;
  const HANDLE file = CreateFileW(
      path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  HANDLE writing = INVALID_HANDLE_VALUE;
  if (!DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &writing, 0, FALSE,
                       DUPLICATE_SAME_ACCESS) ||
      !pointAt(stream, fd, writing)) {
    CloseHandle(file);
    return false;
  }
  kept->file = file;
  return true;
}

// Appends what a kept stream got to `text` (of `size` bytes, `used` of them taken), as much
// as fits with a terminating 0; returns the bytes appended.
DWORD appendKept(const Kept &kept, char *text, DWORD size, DWORD used) {
  LARGE_INTEGER start{};
  DWORD read = 0;
  if (kept.file == INVALID_HANDLE_VALUE || used + 1 >= size ||
      !SetFilePointerEx(kept.file, start, nullptr, FILE_BEGIN) ||
      !ReadFile(kept.file, text + used, size - used - 1, &read, nullptr))
    read = 0;
  text[used + read] = '\0';
  return read;
}

// The program's file name without its folder and extension, for the message box's title.
void programName(char *name, DWORD size) {
  char path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  const char *start = path;
  for (DWORD i = 0; i < length && i < MAX_PATH; ++i)
    if (path[i] == '\\' || path[i] == '/') start = path + i + 1;
  lstrcpynA(name, start, static_cast<int>(size));
  char *dot = std::strrchr(name, '.');
  if (dot != nullptr) *dot = '\0';
}

// At exit: shows what the kept streams got, with an error icon when there were errors.
void showKept() {
  std::fflush(stdout);
  std::fflush(stderr);
  static char text[kMostShown + 1];
  const DWORD output = appendKept(keptOutput, text, sizeof text, 0);
  const DWORD error = appendKept(keptError, text, sizeof text, output);
  if (output + error == 0) return;
  char title[MAX_PATH + 1];
  programName(title, sizeof title);
  MessageBoxA(nullptr, text, title,
              MB_OK | MB_SETFOREGROUND | (error > 0 ? MB_ICONERROR : MB_ICONINFORMATION));
}

// Settles standard output and standard error as the file's comment says.
void settleStreams() {
  const bool outputGiven = hasHandle(STD_OUTPUT_HANDLE);
  const bool errorGiven = hasHandle(STD_ERROR_HANDLE);
  if (outputGiven && errorGiven) return;
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (!outputGiven) pointAtConsole(stdout, kOutputFd);
    if (!errorGiven) pointAtConsole(stderr, kErrorFd);
    return;
  }
  bool kept = false;
  if (!outputGiven) kept = keepIn(&keptOutput, stdout, kOutputFd) || kept;
  if (!errorGiven) kept = keepIn(&keptError, stderr, kErrorFd) || kept;
  if (kept) std::atexit(showKept);
}

// Runs settleStreams before main: the program's own code stays the same on every system.
struct SettledBeforeMain {
  SettledBeforeMain() { settleStreams(); }
} settledBeforeMain;

}  // namespace
