// Keys of the page's keyboard events as GLUT's characters and special keys.
#include "keys.h"

#include <GL/glut.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr int kCtrl = GLUT_ACTIVE_CTRL;
constexpr int kAlt = GLUT_ACTIVE_ALT;
constexpr int kControlMask = 0x1f;  // what Ctrl keeps of a letter's code
constexpr int kEscape = 27;
constexpr int kLastCharacter = 255;  // GLUT's characters are bytes: Latin-1 at most

// The special keys freeglut reports, by the name the page gives: the named keys by `key`,
// the modifier keys themselves (freeglut 3 reports them too) by `code`, which tells left from
// right.
struct Named {
  const char *name;
  int glut;
};
constexpr Named kSpecialKeys[] = {
    {"F1", GLUT_KEY_F1},
    {"F2", GLUT_KEY_F2},
    {"F3", GLUT_KEY_F3},
    {"F4", GLUT_KEY_F4},
    {"F5", GLUT_KEY_F5},
    {"F6", GLUT_KEY_F6},
    {"F7", GLUT_KEY_F7},
    {"F8", GLUT_KEY_F8},
    {"F9", GLUT_KEY_F9},
    {"F10", GLUT_KEY_F10},
    {"F11", GLUT_KEY_F11},
    {"F12", GLUT_KEY_F12},
    {"ArrowLeft", GLUT_KEY_LEFT},
    {"ArrowUp", GLUT_KEY_UP},
    {"ArrowRight", GLUT_KEY_RIGHT},
    {"ArrowDown", GLUT_KEY_DOWN},
    {"PageUp", GLUT_KEY_PAGE_UP},
    {"PageDown", GLUT_KEY_PAGE_DOWN},
    {"Home", GLUT_KEY_HOME},
    {"End", GLUT_KEY_END},
    {"Insert", GLUT_KEY_INSERT},
    {"NumLock", 109},
};
constexpr Named kModifierKeys[] = {
    {"ShiftLeft", 112},    {"ShiftRight", 113}, {"ControlLeft", 114},
    {"ControlRight", 115}, {"AltLeft", 116},    {"AltRight", 117},
};
// Named keys that type a character.
constexpr Named kCharacterKeys[] = {
    {"Escape", kEscape}, {"Enter", 13}, {"Backspace", 8}, {"Tab", 9}, {"Delete", 127},
};
constexpr int kFirstModifierKey = 112;  // freeglut's left Shift; then right Shift, Ctrl, Alt
constexpr int kLastModifierKey = 117;
constexpr int kModifierCount = 3;         // Shift, Ctrl, Alt: GLUT's bits 1, 2 and 4
constexpr char kPageZoomKeys[] = "+-=0";  // with Ctrl, the browser's zoom
constexpr int kBothKeys = 3;              // a modifier's left and right keys in WebModifierKeys

bool isModifierKey(WebKey key) {
  return key.kind == WebKeySpecial && key.code >= kFirstModifierKey && key.code <= kLastModifierKey;
}

template <size_t N>
int lookUp(const Named (&table)[N], const char *name) {
  const Named *found = std::find_if(std::begin(table), std::end(table), [name](const Named &entry) {
    return std::strcmp(entry.name, name) == 0;
  });
  return found != std::end(table) ? found->glut : 0;
}

// UTF-8: the lead byte's pattern gives the sequence's length and its bits of the code point;
// each byte after it carries six more bits.
struct Lead {
  unsigned char mask, pattern;
  int length;
};
constexpr Lead kLeads[] = {{0x80, 0x00, 1}, {0xe0, 0xc0, 2}, {0xf0, 0xe0, 3}, {0xf8, 0xf0, 4}};
constexpr unsigned char kContinuationMask = 0xc0;
constexpr unsigned char kContinuation = 0x80;
constexpr int kContinuationBits = 6;

// The one code point `text` holds in UTF-8, or -1 when it holds none or more than one.
int singleCodePoint(const char *text) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(text);
  for (const Lead &lead : kLeads) {
    if ((bytes[0] & lead.mask) != lead.pattern) continue;
    int point = bytes[0] & static_cast<unsigned char>(~lead.mask);
    for (int i = 1; i < lead.length; ++i) {
      if ((bytes[i] & kContinuationMask) != kContinuation) return -1;
      point = (point << kContinuationBits) |
              (bytes[i] & static_cast<unsigned char>(~kContinuationMask));
    }
    if (point == 0 || bytes[lead.length] != 0) return -1;
    return point;
  }
  return -1;
}

}  // namespace

WebKey webKeyFromEvent(const char *key, const char *code, int modifiers) {
  if (!key) key = "";
  if (!code) code = "";
  if (const int special = lookUp(kModifierKeys, code)) return {WebKeySpecial, special};
  if (const int special = lookUp(kSpecialKeys, key)) return {WebKeySpecial, special};
  if (const int character = lookUp(kCharacterKeys, key)) return {WebKeyCharacter, character};
  const int point = singleCodePoint(key);
  if (point < 0 || point > kLastCharacter) return {};  // "Dead", "AltGraph", or beyond Latin-1
  int character = point;
  // Ctrl makes a letter (and @ [ \ ] ^ _ and space) its control code, as X does. Ctrl and Alt
  // together are how some systems report AltGr, whose character stands as typed.
  const bool ctrlAlone = (modifiers & kCtrl) && !(modifiers & kAlt);
  if (ctrlAlone &&
      ((point >= '@' && point <= '_') || (point >= 'a' && point <= 'z') || point == ' '))
    character = point & kControlMask;
  return {WebKeyCharacter, character};
}

int webKeyModifiers(WebModifierKeys *keys, WebKey key, int down, int modifiers) {
  // A modifier the event does not hold has neither key down, whatever the page missed (a key
  // let go while another element had the focus).
  for (int m = 0; m < kModifierCount; ++m)
    if (!(modifiers & (1 << m))) keys->down &= ~(kBothKeys << (2 * m));
  if (!isModifierKey(key)) return modifiers;
  const int index = key.code - kFirstModifierKey;
  const int bit = 1 << (index / 2);
  if (!down) {
    keys->down &= ~(1 << index);
    return modifiers | bit;
  }
  // Held before when either of its keys was down already (the other key, or this one repeating).
  const bool heldBefore = keys->down & (kBothKeys << (index & ~1));
  keys->down |= 1 << index;
  return heldBefore ? modifiers | bit : modifiers & ~bit;
}

bool webKeyIsTheBrowsers(WebKey key, int modifiers) {
  if (key.kind != WebKeyCharacter || !(modifiers & kCtrl) || (modifiers & kAlt)) return false;
  return key.code != 0 && std::strchr(kPageZoomKeys, key.code) != nullptr;
}

bool webKeyTakenBack(WebKey key, bool programActed) {
  if (key.kind == WebKeyNone) return false;
  return isModifierKey(key) || programActed;
}
