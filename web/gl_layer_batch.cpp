// The GL layer's batch: what the program draws is collected here while the pipeline stays the
// same, and drawn in one call when it changes, when another kind of drawing follows, or at
// glFlush (which the end of every frame calls).
#include "gl_layer.h"
#include "web_layer.h"

namespace gl_layer {
Pipeline pipeline;
}

namespace {

struct Pending {
  gl_layer::Batch kind = gl_layer::Batch::None;
  std::vector<gl_layer::Vertex> vertices;
  std::vector<gl_layer::Instance> instances;
};

Pending pending;

void startKind(gl_layer::Batch kind) {
  if (pending.kind != kind) gl_layer::flush();
  pending.kind = kind;
}

}  // namespace

void gl_layer::flush() {
  if (pending.kind == Batch::None) return;
  device::draw(pending.kind, pending.vertices, pending.instances, projection(),
               web_detail::window.width, web_detail::window.height);
  pending.kind = Batch::None;
  pending.vertices.clear();
  pending.instances.clear();
}

void gl_layer::addVertices(Batch kind, const Vertex *vertices, int count) {
  startKind(kind);
  pending.vertices.insert(pending.vertices.end(), vertices, vertices + count);
}

void gl_layer::addInstance(Batch kind, const Instance &instance) {
  startKind(kind);
  pending.instances.push_back(instance);
}

void glFlush() { gl_layer::flush(); }
