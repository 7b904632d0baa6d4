// Fuzz target for the viewer toolkit: bytes become a stream of GLUT input events (buttons,
// pointer motion, character and special keys, reshapes) and labels drawn under the view, fed to
// the toolkit's handlers in a real GL window. After every event the view must stay usable:
// every number in it finite, the zoom positive, the projection GL holds finite, no GL error,
// and the matrix and attribute stacks and the matrix mode as the toolkit found them.
//
// Input layout, read front to back; a missing byte reads as 0, so every input is valid:
//   event:   kind (byte % 6), modifier bits (byte & 15: Shift 1, Ctrl 2, Alt 4, Num Lock 8),
//            then the fields of that kind:
//   button:  button (byte % 5: left, middle, right, wheel up, wheel down), state (byte % 2),
//            x, y as pointer coordinates
//   motion:  x, y as pointer coordinates
//   key:     character (byte; Esc, which ends the process, is skipped)
//   special: selector (byte % 3): 0 an arrow or page key (100 + byte % 6), 1 any code that
//            fits a byte, 2 any 32-bit code
//   reshape: width, height as sizes
//   label:   anchor x, y, z (signed bytes / 8), text length (16 bits % 300), the text's bytes
//   pointer coordinate: selector (byte % 3): 0 a point near the window (16 bits % 1024),
//            1 a jump from the last one (signed 16 bits), 2 any 32-bit value
//   size:    selector (byte % 4): 0 zero, 1 100,000, 2 up to 2047 (16 bits), 3 up to 100,000
//            (32 bits)
// Integers are little-endian.
#include "fake_glut_input.h"
#include "view_internal.h"
#include "viewer.h"
#include "xdriver.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kWindowWidth = 300;  // the program's window
constexpr int kWindowHeight = 200;
constexpr float kBoxHalfSize = 4.0f;  // and its base box
constexpr float kBoxHalfDepth = 50.0f;
constexpr unsigned char kEscape = 27;
constexpr int kLargeSize = 100000;
constexpr int kLabelTextLimit = 300;  // longer than a label holds, to reach the cut
constexpr float kAnchorScale = 8.0f;  // anchors within about two units of the origin

std::unique_ptr<xdriver::VirtualDisplay> screen;
bool shown = false;
long long inputs = 0;  // fed so far, for the figures printed at the end
long long events = 0;

void markShown() { shown = true; }

void printFigures() {
  std::fprintf(stderr, "toolkit_fuzz: %lld events in %lld inputs\n", events, inputs);
}

// Reads the input front to back; past its end every read gives 0.
class ByteReader {
 public:
  ByteReader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  uint8_t u8() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t u16() { return static_cast<uint16_t>(u8() | (u8() << 8)); }
  uint32_t u32() { return u16() | (static_cast<uint32_t>(u16()) << 16); }
  int32_t i32() { return static_cast<int32_t>(u32()); }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t at_ = 0;
};

[[noreturn]] void fail(const char *what, int event) {
  std::fprintf(stderr, "toolkit_fuzz: after event %d: %s\n", event, what);
  std::abort();
}

// Puts the view and the GL state back to how the program starts.
void resetView() {
  viewer_detail::view = ViewState{};
  viewSetBaseBox(-kBoxHalfSize, kBoxHalfSize, -kBoxHalfSize, kBoxHalfSize, -kBoxHalfDepth,
                 kBoxHalfDepth);
  viewSetPanFactor(1.0f);
  viewSetKeyAngles(35.0f, 20.0f, 0.0f);
  viewOnReshape(kWindowWidth, kWindowHeight);
  fakeSetModifiers(0);
  while (glGetError() != GL_NO_ERROR) {
  }
}

int pointerCoordinate(ByteReader &in, int last) {
  switch (in.u8() % 3) {
    case 0: return in.u16() % 1024;
    case 1: return static_cast<int>(static_cast<int64_t>(last) + static_cast<int16_t>(in.u16()));
    default: return in.i32();
  }
}

int windowSize(ByteReader &in) {
  switch (in.u8() % 4) {
    case 0: return 0;
    case 1: return kLargeSize;
    case 2: return in.u16() % 2048;
    default: return static_cast<int>(in.u32() % (kLargeSize + 1));
  }
}

int specialKey(ByteReader &in) {
  switch (in.u8() % 3) {
    case 0: return GLUT_KEY_LEFT + in.u8() % 6;
    case 1: return in.u8();
    default: return in.i32();
  }
}

float anchorCoordinate(ByteReader &in) {
  return static_cast<float>(static_cast<int8_t>(in.u8())) / kAnchorScale;
}

// Anchors a label at a point under the view, as a frame would, and prints text there.
void drawLabel(ByteReader &in, int event) {
  const float x = anchorCoordinate(in);
  const float y = anchorCoordinate(in);
  const float z = anchorCoordinate(in);
  std::string text(in.u16() % kLabelTextLimit, '\0');
  std::generate(text.begin(), text.end(), [&] { return static_cast<char>(in.u8()); });

  glPushMatrix();
  viewApplyPointerTransform();
  viewApplyKeyRotation();
  float modelview[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  for (float v : modelview)
    if (!std::isfinite(v)) fail("the view transforms are not finite", event);
  labelAnchor(x, y, z);
  labelPrintf("%s", text.c_str());
  glPopMatrix();
}

void checkView(int event) {
  const ViewState &v = viewState();
  const float values[] = {v.turnX, v.turnY,     v.turnZ,     v.panX,      v.panY,
                          v.zoom,  v.panFactor, v.keyAngleX, v.keyAngleY, v.keyAngleZ};
  for (float value : values)
    if (!std::isfinite(value)) fail("a view value is not finite", event);
  for (float value : v.projection)
    if (!std::isfinite(value)) fail("the stored projection is not finite", event);
  if (!(v.zoom > 0.0f)) fail("zoom is not positive", event);

  float projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  for (float value : projection)
    if (!std::isfinite(value)) fail("the projection is not finite", event);
  if (glGetError() != GL_NO_ERROR) fail("GL reports an error", event);
  GLint mode = 0, modelviewDepth = 0, projectionDepth = 0, attributeDepth = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelviewDepth);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionDepth);
  glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &attributeDepth);
  if (mode != GL_MODELVIEW) fail("the modelview matrix is no longer selected", event);
  if (modelviewDepth != 1 || projectionDepth != 1 || attributeDepth != 0)
    fail("a matrix or attribute stack is unbalanced", event);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
  screen = std::make_unique<xdriver::VirtualDisplay>();
  setenv("DISPLAY", screen->name().c_str(), 1);
  // GLUT gets a command line of its own: the fuzzer's options are not for it.
  char name[] = "toolkit_fuzz";
  char *argv[] = {name, nullptr};
  int argc = 1;
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(kWindowWidth, kWindowHeight);
  glutCreateWindow("n cubes");
  glutDisplayFunc(markShown);
  xdriver::waitUntil([] {
    glutMainLoopEvent();
    return shown;
  });
  std::atexit(printFigures);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  resetView();
  ++inputs;
  ByteReader in(data, size);
  int x = 0, y = 0;  // the last pointer position sent
  for (int event = 0; !in.done(); ++event) {
    const int kind = in.u8() % 6;
    fakeSetModifiers(in.u8() & 15);
    switch (kind) {
      case 0: {
        const int button = in.u8() % 5;
        const int state = in.u8() % 2;
        x = pointerCoordinate(in, x);
        y = pointerCoordinate(in, y);
        viewOnMouse(button, state, x, y);
        break;
      }
      case 1:
        x = pointerCoordinate(in, x);
        y = pointerCoordinate(in, y);
        viewOnMotion(x, y);
        break;
      case 2: {
        const unsigned char key = in.u8();
        if (key != kEscape) viewKey(key, x, y);
        break;
      }
      case 3: viewOnSpecial(specialKey(in), x, y); break;
      case 4: {
        const int width = windowSize(in);
        viewOnReshape(width, windowSize(in));
        break;
      }
      default: drawLabel(in, event); break;
    }
    checkView(event);
    ++events;
  }
  return 0;
}
