#pragma once
// The scene's state, shared by its own units (and its tests); the program changes it only
// through the scene keys.
#include <cstdint>

namespace scene_detail {

constexpr int32_t kInitialCubeCount = 7;

extern int32_t cubeCount;  // cubes in the ring; never below 1
extern int gridShown;      // 1 when the grid is drawn

}  // namespace scene_detail
