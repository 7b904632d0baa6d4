// A Windows program for the tests under Wine: waits for a message box of the given title on
// the Wine desktop, prints its text, then presses its OK button, so that a program that shows
// one goes on and ends. Built with MinGW-w64 by the tests themselves.
//
//     windows_answer_box.exe TITLE SECONDS
//
// Exits 0 once the box is answered, 1 when none showed within SECONDS, 2 on a wrong call.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr DWORD kPollMilliseconds = 50;  // how often to look for the box
constexpr int kMostText = 8192;          // bytes of the box's text printed at most

// Prints the text of the box's static controls (its message; the icon's control has none).
BOOL CALLBACK printText(HWND control, LPARAM) {
  char name[16] = {};
  GetClassNameA(control, name, sizeof name);
  if (lstrcmpiA(name, "Static") != 0) return TRUE;
  static char text[kMostText];
  if (GetWindowTextA(control, text, sizeof text) > 0) std::printf("%s\n", text);
  return TRUE;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: windows_answer_box TITLE SECONDS\n");
    return 2;
  }
  const ULONGLONG deadline = GetTickCount64() + std::strtoull(argv[2], nullptr, 10) * 1000;
  HWND box = nullptr;
  // Dialogs, message boxes among them, have the class "#32770".
  while ((box = FindWindowA("#32770", argv[1])) == nullptr || !IsWindowVisible(box)) {
    if (GetTickCount64() >= deadline) {
      std::fprintf(stderr, "windows_answer_box: no box titled \"%s\" showed\n", argv[1]);
      return 1;
    }
    Sleep(kPollMilliseconds);
  }
  EnumChildWindows(box, printText, 0);
  std::fflush(stdout);
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return 0;
}
