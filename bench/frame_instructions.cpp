// Draws a fixed number of frames for an instruction count under callgrind:
//
//     valgrind --tool=callgrind --toggle-collect=countedFrames frame_instructions N FRAMES
//
// Only the frames inside countedFrames are collected; the start-up and a first frame, which
// builds the font and has the renderer compile its shaders, stay outside.
#include "bench_window.h"
#include "scene_state.h"

#include <cstdio>
#include <cstdlib>

// The counted frames, under a name callgrind can be told to collect.
extern "C" __attribute__((noinline)) void countedFrames(int frames) { benchDrawFrames(frames); }

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: frame_instructions CUBES FRAMES [GLUT OPTIONS]\n");
    return 2;
  }
  const int cubes = std::atoi(argv[1]);
  const int frames = std::atoi(argv[2]);
  if (cubes < 1 || frames < 1) {
    std::fprintf(stderr, "frame_instructions: CUBES and FRAMES must be positive\n");
    return 2;
  }
  argv[2] = argv[0];  // the rest goes to GLUT
  int glutArgc = argc - 2;
  benchOpenWindow(&glutArgc, argv + 2);
  scene_detail::cubeCount = cubes;
  benchDrawFrames(1);
  countedFrames(frames);
  benchExit(0);
}
