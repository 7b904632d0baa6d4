/*
 * Declares the WebGL calls the GL layer makes itself: creating, compiling and linking shader
 * programs, filling buffers and textures, pointing vertex attributes, setting uniforms, switching
 * state and drawing. Under OpenGL ES 2 a program is linked before its uniform locations are asked
 * for and used before its uniforms are set; attribute pointers read the buffer bound to
 * GL_ARRAY_BUFFER at the time of the call.
 */
#pragma once
// WebGL 1 as emscripten's own OpenGL ES 2 binding offers it under its second names: the layer
// defines OpenGL 1.1's glEnable, glClear and the rest for the program, so its own calls to
// WebGL go through emscripten_gl*, each a direct call on the canvas's context.
#include <GL/gl.h>

extern "C" {
void emscripten_glActiveTexture(GLenum texture);
void emscripten_glAttachShader(GLuint program, GLuint shader);
// A location bound here takes effect only at the program's next glLinkProgram.
void emscripten_glBindAttribLocation(GLuint program, GLuint index, const char *name);
void emscripten_glBindBuffer(GLenum target, GLuint buffer);
void emscripten_glBindTexture(GLenum target, GLuint texture);
void emscripten_glBlendFunc(GLenum sfactor, GLenum dfactor);
void emscripten_glBufferData(GLenum target, GLsizeiptr size, const void *data, GLenum usage);
void emscripten_glClear(GLbitfield mask);
void emscripten_glCompileShader(GLuint shader);
GLuint emscripten_glCreateProgram();
GLuint emscripten_glCreateShader(GLenum type);
void emscripten_glDepthFunc(GLenum func);
void emscripten_glDepthMask(GLboolean flag);
void emscripten_glDisable(GLenum cap);
void emscripten_glDisableVertexAttribArray(GLuint index);
void emscripten_glDrawArrays(GLenum mode, GLint first, GLsizei count);
// WebGL 1 offers instancing only through the ANGLE_instanced_arrays extension; with a divisor of 1
// an attribute advances once per instance rather than per vertex.
void emscripten_glDrawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instances);
void emscripten_glEnable(GLenum cap);
void emscripten_glEnableVertexAttribArray(GLuint index);
void emscripten_glGenBuffers(GLsizei n, GLuint *buffers);
void emscripten_glGenTextures(GLsizei n, GLuint *textures);
// gl_layer_state.cpp passes on here the queries it does not answer itself, both as floats and as
// integers.
void emscripten_glGetFloatv(GLenum pname, GLfloat *params);
void emscripten_glGetIntegerv(GLenum pname, GLint *params);
void emscripten_glGetProgramInfoLog(GLuint program, GLsizei size, GLsizei *length, char *log);
void emscripten_glGetProgramiv(GLuint program, GLenum pname, GLint *params);
void emscripten_glGetShaderInfoLog(GLuint shader, GLsizei size, GLsizei *length, char *log);
void emscripten_glGetShaderiv(GLuint shader, GLenum pname, GLint *params);
// Gives -1 for a name that is not an active uniform, and uniform calls at -1 are ignored without
// error.
GLint emscripten_glGetUniformLocation(GLuint program, const char *name);
void emscripten_glLineWidth(GLfloat width);
void emscripten_glLinkProgram(GLuint program);
// GL_UNPACK_ALIGNMENT sets how many bytes each row of pixels handed to glTexImage2D is padded to.
void emscripten_glPixelStorei(GLenum pname, GLint param);
void emscripten_glShaderSource(GLuint shader, GLsizei count, const char *const *source,
                               const GLint *length);
void emscripten_glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                             GLsizei height, GLint border, GLenum format, GLenum type,
                             const void *pixels);
void emscripten_glTexParameteri(GLenum target, GLenum pname, GLint param);
void emscripten_glUniform1f(GLint location, GLfloat v0);
void emscripten_glUniform1fv(GLint location, GLsizei count, const GLfloat *value);
void emscripten_glUniform1i(GLint location, GLint v0);
void emscripten_glUniform4fv(GLint location, GLsizei count, const GLfloat *value);
// ES 2 requires `transpose` to be GL_FALSE, so matrices go in column-major order, as the layer's
// stacks keep them.
void emscripten_glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose,
                                   const GLfloat *value);
void emscripten_glUseProgram(GLuint program);
// A constant attribute value, used while that attribute's array is disabled.
void emscripten_glVertexAttrib1f(GLuint index, GLfloat x);
void emscripten_glVertexAttrib4fv(GLuint index, const GLfloat *v);
void emscripten_glVertexAttribDivisor(GLuint index, GLuint divisor);
void emscripten_glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                      GLsizei stride, const void *pointer);
void emscripten_glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
}
