// The leak check of a sanitized GLUT program, moved before GLUT's own exit handler.
//
// glutInit registers an exit handler that closes the display; Mesa then unloads its driver,
// and the memory the driver still holds through its own globals looks leaked, with stacks in
// a module that is gone and so cannot be named in a suppression. The sanitizer's check runs
// after that handler, having been registered before it. Linked with --wrap=glutInit, this
// registers a check of its own right after GLUT's, which therefore runs first, while everything
// is still loaded; the sanitizer then skips its own.
#include <GL/glut.h>
#include <sanitizer/lsan_interface.h>

#include <cstdlib>

extern "C" void __real_glutInit(int *argc, char **argv);

extern "C" void __wrap_glutInit(int *argc, char **argv) {
  __real_glutInit(argc, argv);
  std::atexit(__lsan_do_leak_check);
}
