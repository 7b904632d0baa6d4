// Named colours, as RGBA quadruples ready for the vector forms of OpenGL's calls.
#include "viewer.h"

namespace {

constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kYellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
constexpr float kCyan[4] = {0.0f, 1.0f, 1.0f, 1.0f};
constexpr float kMagenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};
constexpr float kGrey[4] = {0.5f, 0.5f, 0.5f, 1.0f};

float redAlphaScratch[4];  // colorRedAlpha's result, reused by every call

}  // namespace

const float *colorWhite() { return kWhite; }
const float *colorBlack() { return kBlack; }
const float *colorRed() { return kRed; }
const float *colorYellow() { return kYellow; }
const float *colorCyan() { return kCyan; }
const float *colorMagenta() { return kMagenta; }
const float *colorGrey() { return kGrey; }

const float *colorRedAlpha(float alpha) {
  redAlphaScratch[0] = kRed[0];
  redAlphaScratch[1] = kRed[1];
  redAlphaScratch[2] = kRed[2];
  redAlphaScratch[3] = alpha;
  return redAlphaScratch;
}
