# Cross-compiles for 64-bit ARM Linux (arm64: a Raspberry Pi 3, 4 or 5 running a 64-bit system)
# with Debian's g++-aarch64-linux-gnu, against a root of Debian's arm64 packages (made by
# scripts/arm64-sysroot):
#
#     cmake -S . -B build-arm64/ncubes -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#           -DCMAKE_SYSROOT=$PWD/build-arm64/sysroot
#
# Headers, libraries and CMake packages are looked for only in that root and the prefixes given
# in CMAKE_PREFIX_PATH, never among the build machine's own.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
# Debian's multiarch folder for arm64 (lib/aarch64-linux-gnu), where the root keeps its
# libraries and the installed toolkit goes.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(NOT CMAKE_SYSROOT)
  message(FATAL_ERROR "give the arm64 root: -DCMAKE_SYSROOT=DIR (scripts/arm64-sysroot makes one)")
endif()
set(CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
