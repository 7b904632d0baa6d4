#pragma once
// What a key the page reports (its event's `key` and `code`) is to GLUT: a character for the
// keyboard callbacks, a special key for the special-key callback, or nothing at all.
//
// The character comes from `key`, which names what the key types on the reader's own layout
// (an "a" on an AZERTY keyboard's Q key is an "a"). Ctrl and Alt leave the character in place,
// as on X, where Ctrl turns a letter into its control code (Ctrl+X is 24) and Alt changes
// nothing.

enum WebKeyKind { WebKeyNone, WebKeyCharacter, WebKeySpecial };

struct WebKey {
  WebKeyKind kind = WebKeyNone;
  int code = 0;  // the character (0 to 255) or GLUT's number of the special key
};

// The key of a keyboard event; modifiers are GLUT's bits (Shift 1, Ctrl 2, Alt 4). A null
// `key` or `code` counts as empty.
WebKey webKeyFromEvent(const char *key, const char *code, int modifiers);

// The modifier keys down, left and right apart, as the page's key events have shown them.
struct WebModifierKeys {
  int down = 0;  // bit 1 << (n - 112) for freeglut's special key n, 112 (left Shift) to 117
};

// The modifiers GLUT gives a key's own event: those held before it, as X gives them. The page's
// events count a modifier key in its own press and leave it out of its release; X's carry the
// state before the event, so a Ctrl pressed during a Shift-drag counts from the next event on.
// A press keeps its modifier when one of that modifier's keys was down before (the other, or
// the same key repeating). Keeps `keys` up to date with every event.
int webKeyModifiers(WebModifierKeys *keys, WebKey key, int down, int modifiers);

// Whether the key is the browser's own and never reaches the program: the page zoom's keys,
// Ctrl (without Alt) with +, -, = or 0.
bool webKeyIsTheBrowsers(WebKey key, int modifiers);

// Whether the page keeps the browser from acting on a key the program was given
// (preventDefault): when the program acted on it (`programActed`: it asked for a redisplay), and
// for the modifier keys themselves, which set the mode of the events after them. Tab, the
// function keys, Ctrl+letters and every other key the program leaves alone stay the browser's.
bool webKeyTakenBack(WebKey key, bool programActed);
