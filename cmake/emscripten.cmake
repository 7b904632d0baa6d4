# Builds for the browser with Debian's emscripten (package emscripten, emcc 3.1.6):
#
#     cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake
#
# It finds emcc on the PATH and hands over to the toolchain file emscripten keeps beside it; the
# program and the toolkit are then built over the web layer (web/).
find_program(NCUBES_EMCC emcc)
if(NOT NCUBES_EMCC)
  message(FATAL_ERROR "emcc not found: scripts/install-deps web installs emscripten")
endif()
# Debian's emcc is a wrapper script in /usr/bin beside emscripten's tree in /usr/share.
get_filename_component(ncubes_emcc_real ${NCUBES_EMCC} REALPATH)
get_filename_component(ncubes_emscripten_root ${ncubes_emcc_real} DIRECTORY)
set(ncubes_emscripten_toolchain ${ncubes_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake)
if(NOT EXISTS ${ncubes_emscripten_toolchain})
  message(FATAL_ERROR "emscripten's toolchain file is not at ${ncubes_emscripten_toolchain}")
endif()
include(${ncubes_emscripten_toolchain})
