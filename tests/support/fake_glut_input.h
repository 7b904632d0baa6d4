#pragma once
// Stand-ins for the two GLUT calls that only work inside real input callbacks or need a running
// main loop. Test binaries that link `fake_glut_input` get these instead of GLUT's own (the
// linker's --wrap), so handlers can be called directly with any modifiers.

// Modifier bits glutGetModifiers answers from now on (Shift 1, Ctrl 2, Alt 4).
void fakeSetModifiers(int bits);

// How many times glutPostRedisplay was called since the last reset.
int fakeRedisplayCount();
void fakeResetRedisplays();
