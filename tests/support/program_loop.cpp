#include "program_loop.h"

#include <GL/freeglut.h>  // glutMainLoopEvent
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kSettlePasses = 3;  // loop passes after a sync: events, then the redraws they post

std::unique_ptr<xdriver::VirtualDisplay> screen;
Window window = 0;
std::array<int, static_cast<size_t>(Callback::Kinds)> calls{};
int frames = 0;
int callbackDepth = 0;
int menuStatus = GLUT_MENU_NOT_IN_USE;
ViewState startView;

// Counts a call of the program's callback and marks the time inside it.
class InCallback {
 public:
  explicit InCallback(Callback kind) {
    ++calls[static_cast<size_t>(kind)];
    ++callbackDepth;
  }
  ~InCallback() { --callbackDepth; }
  InCallback(const InCallback &) = delete;
  InCallback &operator=(const InCallback &) = delete;
};

// Stands in front of one registered callback of the program.
template <Callback kKind, typename... Args>
struct Trampoline {
  using Function = void (*)(Args...);
  static inline Function target = nullptr;
  static void call(Args... args) {
    InCallback inside(kKind);
    target(args...);
  }
  // Keeps the program's callback and returns what GLUT gets instead.
  static Function install(Function callback) {
    target = callback;
    return callback ? call : nullptr;
  }
};

// Stands in front of the menu status callback, keeping the status.
void (*menuStatusTarget)(int, int, int) = nullptr;
void menuStatusChanged(int status, int x, int y) {
  InCallback inside(Callback::MenuStatus);
  menuStatus = status;
  menuStatusTarget(status, x, y);
}

// An exit from inside the program (its Esc, its menu) while the tests run: they ended early.
void endedDuringTests() {
  std::fprintf(stderr, "program_loop: the program ended while the tests ran\n");
  std::_Exit(1);
}

}  // namespace

extern "C" {
// From Xlib and GLX, declared here: their headers' macros (None, Bool) clash with GoogleTest.
int XSync(Display *display, int discard);
Display *glXGetCurrentDisplay();

void __real_glutInit(int *argc, char **argv);
void __real_glutMainLoop();
void __real_glutSwapBuffers();
void __real_glutReshapeFunc(void (*callback)(int, int));
void __real_glutKeyboardFunc(void (*callback)(unsigned char, int, int));
void __real_glutSpecialFunc(void (*callback)(int, int, int));
void __real_glutMotionFunc(void (*callback)(int, int));
void __real_glutMouseFunc(void (*callback)(int, int, int, int));
void __real_glutDisplayFunc(void (*callback)());
int __real_glutCreateMenu(void (*callback)(int));
void __real_glutMenuStatusFunc(void (*callback)(int, int, int));

void __wrap_glutInit(int *argc, char **argv) {
  testing::InitGoogleTest(argc, argv);
  screen = std::make_unique<xdriver::VirtualDisplay>();
  setenv("DISPLAY", screen->name().c_str(), 1);
  __real_glutInit(argc, argv);
}

void __wrap_glutMainLoop() {
  int result = 1;
  if (pumpUntil([] { return frames > 0; }))
    window = xdriver::findWindow(screen->display(), "n cubes");
  startView = viewState();
  std::atexit(endedDuringTests);
  if (window != 0)
    result = RUN_ALL_TESTS();
  else
    std::fprintf(stderr, "program_loop: the program never showed its first frame\n");
  std::fflush(stdout);
  // Stop the X server, then leave without exit handlers that might still talk to it.
  screen.reset();
  std::_Exit(result);
}

void __wrap_glutSwapBuffers() {
  ++frames;
  __real_glutSwapBuffers();
}

void __wrap_glutReshapeFunc(void (*callback)(int, int)) {
  __real_glutReshapeFunc(Trampoline<Callback::Reshape, int, int>::install(callback));
}
void __wrap_glutKeyboardFunc(void (*callback)(unsigned char, int, int)) {
  __real_glutKeyboardFunc(
      Trampoline<Callback::Keyboard, unsigned char, int, int>::install(callback));
}
void __wrap_glutSpecialFunc(void (*callback)(int, int, int)) {
  __real_glutSpecialFunc(Trampoline<Callback::Special, int, int, int>::install(callback));
}
void __wrap_glutMotionFunc(void (*callback)(int, int)) {
  __real_glutMotionFunc(Trampoline<Callback::Motion, int, int>::install(callback));
}
void __wrap_glutMouseFunc(void (*callback)(int, int, int, int)) {
  __real_glutMouseFunc(Trampoline<Callback::Mouse, int, int, int, int>::install(callback));
}
void __wrap_glutDisplayFunc(void (*callback)()) {
  __real_glutDisplayFunc(Trampoline<Callback::Display>::install(callback));
}
int __wrap_glutCreateMenu(void (*callback)(int)) {
  return __real_glutCreateMenu(Trampoline<Callback::Menu, int>::install(callback));
}
void __wrap_glutMenuStatusFunc(void (*callback)(int, int, int)) {
  menuStatusTarget = callback;
  __real_glutMenuStatusFunc(callback ? menuStatusChanged : nullptr);
}
}  // extern "C"

int callbackCalls(Callback kind) { return calls[static_cast<size_t>(kind)]; }

int framesShown() { return frames; }

bool menuInUse() { return menuStatus == GLUT_MENU_IN_USE; }

const ViewState &viewAtStart() { return startView; }

bool insideProgramCallback() { return callbackDepth > 0; }

Display *driverDisplay() { return screen->display(); }

Window programWindow() { return window; }

bool pumpUntil(const std::function<bool()> &done) {
  return xdriver::waitUntil([&] {
    glutMainLoopEvent();
    return done();
  });
}

void settle() {
  // Both connections synced: the server has handled the driver's input and sent the program
  // every event it made.
  XSync(driverDisplay(), 0);
  XSync(glXGetCurrentDisplay(), 0);  // GLUT's connection
  for (int i = 0; i < kSettlePasses; ++i) glutMainLoopEvent();
}

bool deliver(Callback kind, const std::function<void()> &send) {
  const int before = callbackCalls(kind);
  send();
  const bool came = pumpUntil([&] { return callbackCalls(kind) > before; });
  settle();
  return came;
}
