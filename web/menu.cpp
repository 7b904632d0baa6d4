// GLUT's pop-up menus in the browser: one menu, its entries shown by the page (library.js) as
// a box at the pointer, attached to the right button. The page says when it opens and closes
// and which entry was chosen; the menu's callback then gets the entry's value.
#include "web_layer.h"

#include <emscripten.h>

using web_detail::window;

namespace {

constexpr int kMenuId = 1;          // the one menu's GLUT number
constexpr int kEntryCapacity = 8;   // more entries than any menu here has
constexpr int kLabelCapacity = 64;  // characters of an entry's label, the rest cut

struct Entry {
  char label[kLabelCapacity + 1] = {};
  int value = 0;
};

struct Menu {
  int created = 0;
  void (*chosen)(int) = nullptr;
  void (*status)(int, int, int) = nullptr;
  Entry entries[kEntryCapacity];
  int entryCount = 0;
};

Menu menu;

}  // namespace

int glutCreateMenu(void (*callback)(int)) {
  if (menu.created) return 0;  // one menu is all this GLUT keeps
  menu.created = 1;
  menu.chosen = callback;
  return kMenuId;
}

void glutAddMenuEntry(const char *label, int value) {
  if (!menu.created || menu.entryCount == kEntryCapacity || !label) return;
  Entry &entry = menu.entries[menu.entryCount++];
  int i = 0;
  for (; i < kLabelCapacity && label[i]; ++i) entry.label[i] = label[i];
  entry.label[i] = '\0';
  entry.value = value;
}

void glutAttachMenu(int button) {
  // The page's menu opens on the right button only; the others stay the program's.
  if (!menu.created || button != GLUT_RIGHT_BUTTON) return;
  window.rightButtonMenu = 1;
  webMenuAttached(menu.entryCount);
  for (int i = 0; i < menu.entryCount; ++i) webMenuEntry(i, menu.entries[i].label);
}

void glutMenuStatusFunc(void (*callback)(int, int, int)) { menu.status = callback; }

extern "C" {

// The page opened (inUse 1) or closed (0) the menu with the pointer at x, y of the canvas.
EMSCRIPTEN_KEEPALIVE void webMenuStatus(int inUse, int x, int y) {
  if (menu.status) menu.status(inUse ? GLUT_MENU_IN_USE : GLUT_MENU_NOT_IN_USE, x, y);
}

// The reader chose entry `index` (the menu has closed already).
EMSCRIPTEN_KEEPALIVE void webMenuChosen(int index) {
  if (index < 0 || index >= menu.entryCount || !menu.chosen) return;
  menu.chosen(menu.entries[index].value);
}

}  // extern "C"
