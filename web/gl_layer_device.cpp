// The GL layer's WebGL side: one shader program that lights per vertex as OpenGL 1.1 does, the
// cubes' static buffers, the buffers a batch is streamed through, and the bitmaps' atlas
// texture; a batch drawn in one call; and a lost context, after which all of it is made again
// from what the layer keeps on the processor, and the picture drawn again.
#include "gl_layer.h"
#include "gl_layer_webgl.h"
#include "web_layer.h"

#include <emscripten/html5.h>

#include <cstddef>
#include <cstdio>

using gl_layer::Batch;
using gl_layer::Instance;
using gl_layer::pipeline;
using gl_layer::Vertex;

namespace {

// The attributes' places: a vertex's, then an instance's (for a batch of vertices the instance's
// are constants: the identity and an edge of 1). Eight, WebGL 1's least.
enum Attribute : GLuint {
  kPosition = 0,
  kNormal = 1,
  kColor = 2,
  kSize = 3,
  kModel = 4,  // 4 to 7, the modelview's columns
};

// Three programs share the shaders: the shapes unlit, the shapes lit (LIGHTING defined), and the
// bitmaps (their own fragment shader). Per vertex: the eye-space position and normal (the modelview
// and its inverse transpose's columns, cross products of its own), then both faces' colours as
// OpenGL 1.1 lights them: the emission, the scene's ambient and each light's ambient, diffuse and
// specular terms, a light whose w is 0 shining from its direction, any other from its place; the
// viewer at infinity. Without lighting, the vertex's colour. The back face takes the back material
// and the reversed normal when the program asked for two-sided lighting, the front's colour
// otherwise.
constexpr const char *kVertexShader = R"(
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec4 a_color;
attribute float a_size;
attribute vec4 a_model0, a_model1, a_model2, a_model3;
uniform mat4 u_projection;
uniform float u_normalize, u_twoSide;
uniform vec4 u_sceneAmbient;
uniform float u_lightEnabled[2];
uniform vec4 u_lightPosition[2], u_lightAmbient[2], u_lightDiffuse[2], u_lightSpecular[2];
uniform vec4 u_materialAmbient[2], u_materialDiffuse[2], u_materialSpecular[2];
uniform vec4 u_materialEmission[2];
uniform float u_materialShininess[2];
varying vec4 v_front, v_back;
varying vec2 v_atlas;

vec4 lit(vec3 eye, vec3 n, vec4 ambient, vec4 diffuse, vec4 specular, vec4 emission,
         float shininess) {
  vec3 color = emission.rgb + u_sceneAmbient.rgb * ambient.rgb;
  for (int i = 0; i < 2; ++i) {
    if (u_lightEnabled[i] < 0.5) continue;
    vec4 p = u_lightPosition[i];
    vec3 l = normalize(p.w == 0.0 ? p.xyz : p.xyz / p.w - eye);
    float nl = max(dot(n, l), 0.0);
    color += u_lightAmbient[i].rgb * ambient.rgb + nl * u_lightDiffuse[i].rgb * diffuse.rgb;
    if (nl > 0.0) {
      float nh = max(dot(n, normalize(l + vec3(0.0, 0.0, 1.0))), 0.0);
      float power = shininess == 0.0 ? 1.0 : pow(nh, shininess);
      color += power * u_lightSpecular[i].rgb * specular.rgb;
    }
  }
  return vec4(clamp(color, 0.0, 1.0), clamp(diffuse.a, 0.0, 1.0));
}

void main() {
  mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
  vec4 eye = model * vec4(a_position * a_size, 1.0);
  gl_Position = u_projection * eye;
  v_atlas = a_normal.xy;
#ifdef LIGHTING
  {
    vec3 c0 = model[0].xyz, c1 = model[1].xyz, c2 = model[2].xyz;
    vec3 n = mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1)) * a_normal /
             dot(c0, cross(c1, c2));
    if (u_normalize > 0.5) n = normalize(n);
    vec3 e = eye.xyz / eye.w;
    v_front = lit(e, n, u_materialAmbient[0], u_materialDiffuse[0], u_materialSpecular[0],
                  u_materialEmission[0], u_materialShininess[0]);
    v_back = u_twoSide > 0.5 ? lit(e, -n, u_materialAmbient[1], u_materialDiffuse[1],
                                   u_materialSpecular[1], u_materialEmission[1],
                                   u_materialShininess[1])
                             : v_front;
  }
#else
  v_front = clamp(a_color, 0.0, 1.0);
  v_back = v_front;
#endif
}
)";

// The fragment shaders: the vertex's colour for the face it belongs to; for a bitmap, only where
// its bit is set. Apart, so that the one that discards fragments (and so keeps a renderer from
// testing depth before it shades) draws bitmaps alone.
constexpr const char *kFragmentShaders[2] = {R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
varying vec4 v_front, v_back;
void main() {
  gl_FragColor = gl_FrontFacing ? v_front : v_back;
}
)",
                                             R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D u_atlas;
varying vec4 v_front, v_back;
varying vec2 v_atlas;
void main() {
  if (texture2D(u_atlas, v_atlas).a < 0.5) discard;
  gl_FragColor = gl_FrontFacing ? v_front : v_back;
}
)"};

enum Program { kUnlit = 0, kLit = 1, kBitmaps = 2 };

// The program that draws a batch of `kind`.
int programFor(Batch kind) {
  if (kind == Batch::Bitmaps) return kBitmaps;
  return pipeline.lighting ? kLit : kUnlit;
}

struct Uniforms {
  GLint projection, normalize, twoSide, sceneAmbient;
  GLint lightEnabled, lightPosition, lightAmbient, lightDiffuse, lightSpecular;
  GLint materialAmbient, materialDiffuse, materialSpecular, materialEmission, materialShininess;
};

// What WebGL holds, all made again after a lost context.
struct Device {
  bool made = false;        // the program and the buffers exist
  bool lost = false;        // the context is lost: nothing can be drawn until it is restored
  bool listening = false;   // the context's loss and restoration reach the layer
  bool instancing = false;  // ANGLE_instanced_arrays is there
  bool applied = false;     // WebGL's state is `state`'s (not so in a new context)
  gl_layer::Pipeline state;
  GLuint programs[3] = {0, 0, 0};  // kUnlit, kLit, kBitmaps
  Uniforms uniforms[3]{};
  GLuint vertexBuffer = 0, instanceBuffer = 0;
  GLuint cubeBuffer[2] = {0, 0};  // wire, solid
  GLsizei cubeCount[2] = {0, 0};
  GLuint atlasTexture = 0;
  int atlasHeight = 0;  // the texture's, 0 before it took the atlas's texels
};

Device device;

extern "C" {
// library.js: the page says the picture's context is lost (1) or back (0).
void webContextLost(int lost);
}

// Writes WebGL's log of a shader or program whose `status` (compile or link) failed.
void sayWhenFailed(GLuint object, GLenum status, void (*get)(GLuint, GLenum, GLint *),
                   void (*getLog)(GLuint, GLsizei, GLsizei *, GLchar *), const char *what) {
  GLint ok = 0;
  get(object, status, &ok);
  if (ok) return;
  char log[1024] = "";
  getLog(object, sizeof log, nullptr, log);
  std::fprintf(stderr, "%s: %s\n", what, log);
}

GLuint compile(GLuint program, GLenum type, const char *defines, const char *source) {
  const GLuint shader = emscripten_glCreateShader(type);
  const char *sources[2] = {defines, source};
  emscripten_glShaderSource(shader, 2, sources, nullptr);
  emscripten_glCompileShader(shader);
  sayWhenFailed(shader, GL_COMPILE_STATUS, emscripten_glGetShaderiv, emscripten_glGetShaderInfoLog,
                "the GL layer's shader did not compile");
  emscripten_glAttachShader(program, shader);
  return shader;
}

void makeProgram(int index) {
  const GLuint program = emscripten_glCreateProgram();
  device.programs[index] = program;
  compile(program, GL_VERTEX_SHADER, index == kLit ? "#define LIGHTING 1\n" : "", kVertexShader);
  compile(program, GL_FRAGMENT_SHADER, "", kFragmentShaders[index == kBitmaps ? 1 : 0]);
  const char *names[] = {"a_position", "a_normal", "a_color",  "a_size",
                         "a_model0",   "a_model1", "a_model2", "a_model3"};
  for (GLuint i = 0; i < 8; ++i) emscripten_glBindAttribLocation(program, i, names[i]);
  emscripten_glLinkProgram(program);
  sayWhenFailed(program, GL_LINK_STATUS, emscripten_glGetProgramiv, emscripten_glGetProgramInfoLog,
                "the GL layer's shaders did not link");
  emscripten_glUseProgram(program);
  const auto at = [program](const char *name) {
    return emscripten_glGetUniformLocation(program, name);
  };
  Uniforms &u = device.uniforms[index];
  u.projection = at("u_projection");
  u.normalize = at("u_normalize");
  u.twoSide = at("u_twoSide");
  u.sceneAmbient = at("u_sceneAmbient");
  u.lightEnabled = at("u_lightEnabled");
  u.lightPosition = at("u_lightPosition");
  u.lightAmbient = at("u_lightAmbient");
  u.lightDiffuse = at("u_lightDiffuse");
  u.lightSpecular = at("u_lightSpecular");
  u.materialAmbient = at("u_materialAmbient");
  u.materialDiffuse = at("u_materialDiffuse");
  u.materialSpecular = at("u_materialSpecular");
  u.materialEmission = at("u_materialEmission");
  u.materialShininess = at("u_materialShininess");
  emscripten_glUniform1i(at("u_atlas"), 0);
}

void makeBuffers() {
  emscripten_glGenBuffers(1, &device.vertexBuffer);
  emscripten_glGenBuffers(1, &device.instanceBuffer);
  emscripten_glGenBuffers(2, device.cubeBuffer);
  const Batch kinds[2] = {Batch::WireCubes, Batch::SolidCubes};
  for (int i = 0; i < 2; ++i) {
    const std::vector<Vertex> cube = gl_layer::cubeVertices(kinds[i]);
    device.cubeCount[i] = static_cast<GLsizei>(cube.size());
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, device.cubeBuffer[i]);
    emscripten_glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(cube.size() * sizeof(Vertex)),
                            cube.data(), GL_STATIC_DRAW);
  }
  emscripten_glGenTextures(1, &device.atlasTexture);
  emscripten_glActiveTexture(GL_TEXTURE0);
  emscripten_glBindTexture(GL_TEXTURE_2D, device.atlasTexture);
  emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  device.atlasHeight = 0;
}

EM_BOOL contextLost(int /*type*/, const void * /*event*/, void * /*data*/) {
  device.lost = true;
  device.made = false;
  webContextLost(1);
  return EM_TRUE;  // the page's default is to give the context up for good
}

EM_BOOL contextRestored(int /*type*/, const void * /*event*/, void * /*data*/) {
  device.lost = false;
  webContextLost(0);
  glutPostRedisplay();
  return EM_TRUE;
}

// The program, the buffers and the texture, made in a new context; false while it is lost.
bool ready() {
  if (!device.listening) {
    device.listening = true;
    emscripten_set_webglcontextlost_callback("#canvas", nullptr, EM_FALSE, contextLost);
    emscripten_set_webglcontextrestored_callback("#canvas", nullptr, EM_FALSE, contextRestored);
  }
  if (device.lost) return false;
  if (!device.made) {
    device.made = true;
    // A restored context has the extension's functions to take again.
    device.instancing =
        emscripten_webgl_enable_ANGLE_instanced_arrays(emscripten_webgl_get_current_context());
    for (int program : {kUnlit, kLit, kBitmaps}) makeProgram(program);
    makeBuffers();
    device.applied = false;
  }
  return true;
}

void setCapability(GLenum cap, bool on, bool &was) {
  if (device.applied && was == on) return;
  if (on) {
    emscripten_glEnable(cap);
  } else {
    emscripten_glDisable(cap);
  }
  was = on;
}

// WebGL's own state as the pipeline has it.
void apply() {
  gl_layer::Pipeline &s = device.state;
  const gl_layer::Pipeline &p = pipeline;
  setCapability(GL_DEPTH_TEST, p.depthTest, s.depthTest);
  setCapability(GL_BLEND, p.blend, s.blend);
  setCapability(GL_CULL_FACE, p.cullFace, s.cullFace);
  if (!device.applied || s.depthFunc != p.depthFunc) emscripten_glDepthFunc(p.depthFunc);
  if (!device.applied || s.depthMask != p.depthMask) emscripten_glDepthMask(p.depthMask);
  if (!device.applied || s.blendSource != p.blendSource || s.blendDestination != p.blendDestination)
    emscripten_glBlendFunc(p.blendSource, p.blendDestination);
  if (!device.applied || s.lineWidth != p.lineWidth) emscripten_glLineWidth(p.lineWidth);
  bool sameViewport = device.applied;
  for (int i = 0; i < 4; ++i) sameViewport = sameViewport && s.viewport[i] == p.viewport[i];
  if (!sameViewport)
    emscripten_glViewport(p.viewport[0], p.viewport[1], p.viewport[2], p.viewport[3]);
  s.depthFunc = p.depthFunc;
  s.depthMask = p.depthMask;
  s.blendSource = p.blendSource;
  s.blendDestination = p.blendDestination;
  s.lineWidth = p.lineWidth;
  for (int i = 0; i < 4; ++i) s.viewport[i] = p.viewport[i];
  device.applied = true;
}

void setUniforms(Batch kind, const float projection[16]) {
  const int program = programFor(kind);
  const Uniforms &u = device.uniforms[program];
  const gl_layer::Pipeline &p = pipeline;
  emscripten_glUniformMatrix4fv(u.projection, 1, GL_FALSE, projection);
  if (program != kLit) return;
  emscripten_glUniform1f(u.normalize, p.normalize ? 1.0f : 0.0f);
  emscripten_glUniform1f(u.twoSide, p.twoSide ? 1.0f : 0.0f);
  emscripten_glUniform4fv(u.sceneAmbient, 1, p.sceneAmbient);
  float enabled[gl_layer::kLights];
  float position[4 * gl_layer::kLights], ambient[4 * gl_layer::kLights];
  float diffuse[4 * gl_layer::kLights], specular[4 * gl_layer::kLights];
  for (int i = 0; i < gl_layer::kLights; ++i) {
    const gl_layer::Light &l = p.lights[i];
    enabled[i] = l.enabled ? 1.0f : 0.0f;
    for (int c = 0; c < 4; ++c) {
      position[4 * i + c] = l.position[c];
      ambient[4 * i + c] = l.ambient[c];
      diffuse[4 * i + c] = l.diffuse[c];
      specular[4 * i + c] = l.specular[c];
    }
  }
  emscripten_glUniform1fv(u.lightEnabled, gl_layer::kLights, enabled);
  emscripten_glUniform4fv(u.lightPosition, gl_layer::kLights, position);
  emscripten_glUniform4fv(u.lightAmbient, gl_layer::kLights, ambient);
  emscripten_glUniform4fv(u.lightDiffuse, gl_layer::kLights, diffuse);
  emscripten_glUniform4fv(u.lightSpecular, gl_layer::kLights, specular);
  float mAmbient[8], mDiffuse[8], mSpecular[8], mEmission[8], shininess[2];
  for (int side = 0; side < 2; ++side) {
    const gl_layer::Material &m = p.materials[side];
    shininess[side] = m.shininess;
    for (int c = 0; c < 4; ++c) {
      mAmbient[4 * side + c] = m.ambient[c];
      mDiffuse[4 * side + c] = m.diffuse[c];
      mSpecular[4 * side + c] = m.specular[c];
      mEmission[4 * side + c] = m.emission[c];
    }
  }
  emscripten_glUniform4fv(u.materialAmbient, 2, mAmbient);
  emscripten_glUniform4fv(u.materialDiffuse, 2, mDiffuse);
  emscripten_glUniform4fv(u.materialSpecular, 2, mSpecular);
  emscripten_glUniform4fv(u.materialEmission, 2, mEmission);
  emscripten_glUniform1fv(u.materialShininess, 2, shininess);
}

// The atlas's texels into its texture, when they changed or the texture is new.
void uploadAtlas() {
  gl_layer::Atlas &atlas = gl_layer::atlas;
  if (atlas.height == 0 || (!atlas.changed && device.atlasHeight == atlas.height)) return;
  emscripten_glBindTexture(GL_TEXTURE_2D, device.atlasTexture);
  emscripten_glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, gl_layer::kAtlasWidth, atlas.height, 0,
                          GL_ALPHA, GL_UNSIGNED_BYTE, atlas.texels.data());
  device.atlasHeight = atlas.height;
  atlas.changed = false;
}

void vertexPointers(std::size_t stride) {
  for (GLuint a : {kPosition, kNormal}) {
    emscripten_glEnableVertexAttribArray(a);
    emscripten_glVertexAttribDivisor(a, 0);
  }
  const auto size = static_cast<GLsizei>(stride);
  emscripten_glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, size,
                                   reinterpret_cast<const void *>(offsetof(Vertex, position)));
  emscripten_glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, size,
                                   reinterpret_cast<const void *>(offsetof(Vertex, normal)));
}

// An instance's values as the constant attributes of the draws that follow.
void instanceConstants(const Instance &instance) {
  emscripten_glVertexAttrib4fv(kColor, instance.color);
  emscripten_glVertexAttrib1f(kSize, instance.size);
  for (GLuint column = 0; column < 4; ++column)
    emscripten_glVertexAttrib4fv(kModel + column, instance.modelview + 4 * column);
}

void drawVertices(Batch kind, const std::vector<Vertex> &vertices) {
  emscripten_glBindBuffer(GL_ARRAY_BUFFER, device.vertexBuffer);
  emscripten_glBufferData(GL_ARRAY_BUFFER,
                          static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                          vertices.data(), GL_STREAM_DRAW);
  vertexPointers(sizeof(Vertex));
  emscripten_glEnableVertexAttribArray(kColor);
  emscripten_glVertexAttribDivisor(kColor, 0);
  emscripten_glVertexAttribPointer(kColor, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                   reinterpret_cast<const void *>(offsetof(Vertex, color)));
  for (GLuint a = kSize; a < kModel + 4; ++a) emscripten_glDisableVertexAttribArray(a);
  constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  emscripten_glVertexAttrib1f(kSize, 1);
  for (GLuint column = 0; column < 4; ++column)
    emscripten_glVertexAttrib4fv(kModel + column, kIdentity + 4 * column);
  emscripten_glDrawArrays(kind == Batch::Lines ? GL_LINES : GL_TRIANGLES, 0,
                          static_cast<GLsizei>(vertices.size()));
}

void drawCubes(Batch kind, const std::vector<Instance> &instances) {
  const int shape = kind == Batch::SolidCubes ? 1 : 0;
  const GLenum mode = kind == Batch::SolidCubes ? GL_TRIANGLES : GL_LINES;
  emscripten_glBindBuffer(GL_ARRAY_BUFFER, device.cubeBuffer[shape]);
  vertexPointers(sizeof(Vertex));
  if (!device.instancing) {
    for (GLuint a = kColor; a < kModel + 4; ++a) emscripten_glDisableVertexAttribArray(a);
    for (const Instance &instance : instances) {
      instanceConstants(instance);
      emscripten_glDrawArrays(mode, 0, device.cubeCount[shape]);
    }
    return;
  }
  emscripten_glBindBuffer(GL_ARRAY_BUFFER, device.instanceBuffer);
  emscripten_glBufferData(GL_ARRAY_BUFFER,
                          static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)),
                          instances.data(), GL_STREAM_DRAW);
  const auto pointer = [](GLuint attribute, GLint size, std::size_t offset) {
    emscripten_glEnableVertexAttribArray(attribute);
    emscripten_glVertexAttribDivisor(attribute, 1);
    emscripten_glVertexAttribPointer(attribute, size, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                     reinterpret_cast<const void *>(offset));
  };
  pointer(kColor, 4, offsetof(Instance, color));
  pointer(kSize, 1, offsetof(Instance, size));
  for (GLuint column = 0; column < 4; ++column)
    pointer(kModel + column, 4, offsetof(Instance, modelview) + 4 * sizeof(float) * column);
  emscripten_glDrawArraysInstanced(mode, 0, device.cubeCount[shape],
                                   static_cast<GLsizei>(instances.size()));
}

// The projection that puts a bitmap's quad in the program's window pixels, with depth from 0 at
// z = 0 to 1 at z = -1.
void windowProjection(int width, int height, float out[16]) {
  const float w = width > 0 ? static_cast<float>(width) : 1;
  const float h = height > 0 ? static_cast<float>(height) : 1;
  const float m[16] = {2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, -2, 0, -1, -1, -1, 1};
  for (int i = 0; i < 16; ++i) out[i] = m[i];
}

}  // namespace

void gl_layer::device::draw(Batch kind, const std::vector<Vertex> &vertices,
                            const std::vector<Instance> &instances, const float projection[16],
                            int width, int height) {
  if (!ready()) return;
  apply();
  emscripten_glUseProgram(::device.programs[programFor(kind)]);
  float bitmapProjection[16];
  if (kind == Batch::Bitmaps) {
    uploadAtlas();
    windowProjection(width, height, bitmapProjection);
    projection = bitmapProjection;
  }
  setUniforms(kind, projection);
  if (kind == Batch::WireCubes || kind == Batch::SolidCubes) {
    if (!instances.empty()) drawCubes(kind, instances);
  } else if (!vertices.empty()) {
    drawVertices(kind, vertices);
  }
}

void gl_layer::device::clear(GLbitfield mask) {
  if (!ready()) return;
  apply();
  emscripten_glClear(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
}
