// The web layer's keys: what a page's keyboard event (its key and code) is to GLUT, and which
// the page keeps from the browser.
#include "keys.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(WebKeys, ThePageKeepsFromTheBrowserTheKeysTheProgramActsOn) {
  struct Case {
    const char *key, *code;
    int modifiers;
    bool acted;  // the program asked for a redisplay
    bool taken;
  } const cases[] = {
      {" ", "Space", 0, true, true},                 // would scroll the page
      {"PageDown", "PageDown", kCtrl, true, true},   // would switch tabs
      {"ArrowLeft", "ArrowLeft", kAlt, true, true},  // would go back
      {"Shift", "ShiftLeft", kShift, false, true},   // sets the next drag's mode
      {"Alt", "AltRight", kAlt, false, true},
      {"d", "KeyD", kAlt, false, false},     // the browser's address bar
      {"Home", "Home", kAlt, false, false},  // the browser's home page
      {"Tab", "Tab", 0, false, false},
      {"F5", "F5", 0, false, false},
      {"Dead", "Quote", 0, true, false},
  };
  for (const Case &c : cases) {
    const WebKey key = webKeyFromEvent(c.key, c.code, c.modifiers);
    EXPECT_EQ(webKeyTakenBack(key, c.acted), c.taken)
        << c.key << " " << c.code << " " << c.modifiers << " acted " << c.acted;
  }
}

TEST(WebKeys, ThePageZoomsKeysAreTheBrowsers) {
  struct Case {
    const char *key, *code;
    int modifiers;
    bool browsers;
  } const cases[] = {
      {"+", "Equal", kCtrl | kShift, true}, {"=", "Equal", kCtrl, true},
      {"-", "Minus", kCtrl, true},          {"0", "Digit0", kCtrl, true},
      {"+", "NumpadAdd", kCtrl, true},      {"+", "Equal", kShift, false},         // one cube more
      {"-", "Minus", kAlt, false},          {"0", "Digit0", kCtrl | kAlt, false},  // AltGr
      {"x", "KeyX", kCtrl, false},
  };
  for (const Case &c : cases) {
    const WebKey key = webKeyFromEvent(c.key, c.code, c.modifiers);
    EXPECT_EQ(webKeyIsTheBrowsers(key, c.modifiers), c.browsers)
        << c.key << " " << c.code << " " << c.modifiers;
  }
}

// Each step: a key by its code, pressed (1) or let go (0), the modifiers the page's event holds,
// and those GLUT gives its callback, which X's state before the event would hold.
TEST(WebKeys, AModifierKeysOwnEventHoldsTheModifiersBeforeIt) {
  struct Step {
    const char *code;
    int down, page, glut;
  };
  struct Sequence {
    const char *what;
    std::vector<Step> steps;
  } const sequences[] = {
      {"Ctrl pressed with Shift held",
       {{"ShiftLeft", 1, kShift, 0},
        {"ControlLeft", 1, kShift | kCtrl, kShift},
        {"KeyX", 1, kShift | kCtrl, kShift | kCtrl},
        {"ControlLeft", 0, kShift, kShift | kCtrl},
        {"ShiftLeft", 0, 0, kShift}}},
      {"the right Ctrl with the left one held, and released first",
       {{"ControlLeft", 1, kCtrl, 0},
        {"ControlRight", 1, kCtrl, kCtrl},
        {"ControlRight", 0, kCtrl, kCtrl},
        {"ControlLeft", 0, 0, kCtrl},
        {"ControlRight", 1, kCtrl, 0}}},
      {"a key repeating", {{"AltLeft", 1, kAlt, 0}, {"AltLeft", 1, kAlt, kAlt}}},
      {"Shift let go while the page had no focus",
       {{"ShiftRight", 1, kShift, 0}, {"KeyA", 1, 0, 0}, {"ShiftLeft", 1, kShift, 0}}},
  };
  for (const Sequence &sequence : sequences) {
    WebModifierKeys keys;
    for (const Step &step : sequence.steps) {
      const char *key = std::string(step.code).rfind("Key", 0) == 0 ? step.code + 3 : "";
      const WebKey webKey = webKeyFromEvent(key, step.code, step.page);
      EXPECT_EQ(webKeyModifiers(&keys, webKey, step.down, step.page), step.glut)
          << sequence.what << ": " << step.code << (step.down ? " pressed" : " let go");
    }
  }
}

}  // namespace
