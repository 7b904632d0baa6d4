// The page's window.ncubesViewState(): the toolkit's view state and the scene's, as the tests
// of the page read them (the same numbers a gesture and the drag it stands for must give).
#include <scene.h>
#include <viewer/viewer.h>

#include <emscripten.h>

#include <cstdio>
#include <string>

namespace {

std::string json;  // the last answer, valid until the next

void field(const char *name, double value) {
  char text[64];
  std::snprintf(text, sizeof text, "\"%s\":%.9g,", name, value);
  json += text;
}

}  // namespace

// The state as a JSON object; window.ncubesViewState (library.js) parses it.
extern "C" EMSCRIPTEN_KEEPALIVE const char *ncubesViewStateJson() {
  const ViewState &view = viewState();
  json = "{";
  field("mode", view.mode);
  field("lastButton", view.lastButton);
  field("dragging", view.dragging);
  field("lastX", view.lastX);
  field("lastY", view.lastY);
  field("windowWidth", view.windowWidth);
  json += "\"projection\":[";
  for (int i = 0; i < 16; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, i ? ",%.9g" : "%.9g", static_cast<double>(view.projection[i]));
    json += text;
  }
  json += "],";
  field("turnX", view.turnX);
  field("turnY", view.turnY);
  field("turnZ", view.turnZ);
  field("panX", view.panX);
  field("panY", view.panY);
  field("zoom", view.zoom);
  field("panFactor", view.panFactor);
  field("keyAngleX", view.keyAngleX);
  field("keyAngleY", view.keyAngleY);
  field("keyAngleZ", view.keyAngleZ);
  field("width", glutGet(GLUT_WINDOW_WIDTH));
  field("height", glutGet(GLUT_WINDOW_HEIGHT));
  field("cubeCount", sceneCubeCount());
  field("gridShown", sceneGridShown());
  json.back() = '}';
  return json.c_str();
}
