/*
 * The wrapped GLUT calls read file globals that the fake functions set and reset.
 */
#include "fake_glut_input.h"

namespace {

int modifiers = 0;
int redisplays = 0;

}  // namespace

extern "C" int __wrap_glutGetModifiers() { return modifiers; }
extern "C" void __wrap_glutPostRedisplay() { ++redisplays; }

void fakeSetModifiers(int bits) { modifiers = bits; }
int fakeRedisplayCount() { return redisplays; }
void fakeResetRedisplays() { redisplays = 0; }
