// The web layer's keys: what a page's keyboard event (its key and code) is to GLUT, and which
// the page keeps from the browser.
#include "keys.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kShift = GLUT_ACTIVE_SHIFT;
constexpr int kCtrl = GLUT_ACTIVE_CTRL;
constexpr int kAlt = GLUT_ACTIVE_ALT;

TEST(WebKeys, EventsAsGlutKeys) {
  struct Case {
    const char *key, *code;
    int modifiers;
    WebKeyKind kind;
    int glut;
  } const cases[] = {
      {"x", "KeyX", 0, WebKeyCharacter, 'x'},
      {"X", "KeyX", kShift, WebKeyCharacter, 'X'},
      {"y", "KeyY", kAlt, WebKeyCharacter, 'y'},  // Alt changes nothing, as on X
      {"x", "KeyX", kCtrl, WebKeyCharacter, 24},  // Ctrl+X is its control code
      {"X", "KeyX", kCtrl | kShift, WebKeyCharacter, 24},
      {" ", "Space", kCtrl, WebKeyCharacter, 0},
      {"+", "Equal", kCtrl | kShift, WebKeyCharacter, '+'},  // Ctrl leaves + alone
      {"@", "Digit0", kCtrl | kAlt, WebKeyCharacter, '@'},   // AltGr reported as Ctrl+Alt
      {"z", "KeyW", 0, WebKeyCharacter, 'z'},                // an AZERTY keyboard's W key types z
      {"é", "Digit2", 0, WebKeyCharacter, 0xe9},             // Latin-1, as freeglut on X gives it
      {"€", "KeyE", kCtrl | kAlt, WebKeyNone, 0},            // beyond a byte
      {"Dead", "BracketLeft", 0, WebKeyNone, 0},
      {"", "", 0, WebKeyNone, 0},
      {"xy", "KeyX", 0, WebKeyNone, 0},
      {"Escape", "Escape", kCtrl | kAlt | kShift, WebKeyCharacter, 27},
      {"ArrowLeft", "ArrowLeft", kAlt, WebKeySpecial, GLUT_KEY_LEFT},
      {"PageUp", "PageUp", kCtrl, WebKeySpecial, GLUT_KEY_PAGE_UP},
      {"PageDown", "Numpad3", 0, WebKeySpecial, GLUT_KEY_PAGE_DOWN},
      {"F5", "F5", 0, WebKeySpecial, GLUT_KEY_F5},
      {"Shift", "ShiftRight", kShift, WebKeySpecial, 113},  // freeglut 3's own numbers
      {"Control", "ControlLeft", kCtrl, WebKeySpecial, 114},
      {"Alt", "AltLeft", kAlt, WebKeySpecial, 116},
  };
  for (const Case &c : cases) {
    const WebKey key = webKeyFromEvent(c.key, c.code, c.modifiers);
    const std::string what = std::string(c.key) + " " + c.code + " " + std::to_string(c.modifiers);
    EXPECT_EQ(key.kind, c.kind) << what;
    if (c.kind != WebKeyNone) {
      EXPECT_EQ(key.code, c.glut) << what;
    }
  }
  EXPECT_EQ(webKeyFromEvent(nullptr, nullptr, 0).kind, WebKeyNone);
}

TEST(WebKeys, ThePageKeepsFromTheBrowserTheKeysTheProgramIsGiven) {
  struct Case {
    const char *key, *code;
    int modifiers;
    bool taken;
  } const cases[] = {
      {" ", "Space", 0, true},  // would scroll the page
      {"ArrowDown", "ArrowDown", 0, true},
      {"PageDown", "PageDown", kCtrl, true},   // would switch tabs
      {"ArrowLeft", "ArrowLeft", kAlt, true},  // would go back
      {"+", "Equal", kCtrl | kShift, true},    // would zoom the page
      {"-", "Minus", kCtrl, true},
      {"Escape", "Escape", kCtrl, true},
      {"x", "KeyX", 0, true},
      {"Tab", "Tab", 0, false},     // moves the focus
      {"F5", "F5", 0, false},       // reloads
      {"r", "KeyR", kCtrl, false},  // reloads
      {"w", "KeyW", kCtrl, false},  // closes the tab
      {"Dead", "Quote", 0, false},
  };
  for (const Case &c : cases) {
    const WebKey key = webKeyFromEvent(c.key, c.code, c.modifiers);
    EXPECT_EQ(webKeyTakenBack(key, c.modifiers), c.taken)
        << c.key << " " << c.code << " " << c.modifiers;
  }
}

}  // namespace
