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

// Whether the page keeps the browser from acting on the key (preventDefault) while the canvas
// has the focus: every key the program is given, but Tab (which moves the focus), the function
// keys and a Ctrl+letter (the browser's own commands: reload, new tab, find...).
bool webKeyTakenBack(WebKey key, int modifiers);
