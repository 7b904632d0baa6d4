# The arm64 build that `make test-arm64` cross-compiles into NCUBES_ARM64_DIR against the root of
# Debian's arm64 packages there (scripts/arm64-sysroot), run under qemu-aarch64 on Xvfb with that
# root's freeglut and Mesa: the core of the end-to-end suite, the reference pictures and the
# arm64 Debian packages. Labelled "arm64"; `make test` leaves them out.
set(NCUBES_ARM64_DIR ${PROJECT_SOURCE_DIR}/build-arm64 CACHE PATH
    "Where make test-arm64 keeps the arm64 root and builds the arm64 programs")
find_program(NCUBES_QEMU_AARCH64 qemu-aarch64)

set(arm64_root ${NCUBES_ARM64_DIR}/sysroot)
# The emulator looks for the program's loader, and every file the program opens by an absolute
# path (its libraries, Mesa's drivers), in the root first. This machine starts no arm64 program
# by itself (it has no binfmt_misc handler for them).
set(arm64_launcher "${NCUBES_QEMU_AARCH64} -L ${arm64_root}")

# The core suite, each picture it accepts equal to the one this tree's program showed at the
# same point on the bare server. Dragging's zoom over thousands of pixels starts this tree's
# program on a screen of its own, whichever build is under test: it stays with the Linux runs.
set(arm64_filters ${e2e_core})
list(TRANSFORM arm64_filters REPLACE "^Dragging\\.\\*$"
  "Dragging.*:-Dragging.ZoomDraggedThousandsOfPixelsAndBackRestoresThePicture")
ncubes_e2e_against(arm64
  PROGRAM ${NCUBES_ARM64_DIR}/ncubes/ncubes LAUNCHER ${arm64_launcher}
  FILTERS ${arm64_filters}
  ENVIRONMENT NCUBES_E2E_COMPARE_PICTURES=${bare_pictures}
  PROPERTIES FIXTURES_REQUIRED e2e_bare_pictures)
# And at rest, the emulator with it, the program uses no processor time.
ncubes_e2e_against(arm64
  PROGRAM ${NCUBES_ARM64_DIR}/ncubes/ncubes LAUNCHER ${arm64_launcher} FILTERS ProgramAtRest.*)

# Every row of the pictures' table played on the arm64 ncubes and teapot, the teapot's two
# pictures within what arm64 code draws otherwise (arm64_picture_allowance).
add_test(NAME arm64.reference_pictures COMMAND ${PROJECT_SOURCE_DIR}/scripts/make-pictures --check
  --launcher ${arm64_launcher} --program ncubes=${NCUBES_ARM64_DIR}/ncubes/ncubes
  --program teapot=${NCUBES_ARM64_DIR}/teapot/teapot ${arm64_picture_allowance}
  ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/arm64-pictures)
set_tests_properties(arm64.reference_pictures PROPERTIES LABELS arm64)

# The arm64 packages as `make package-arm64` makes them, checked as the native ones are, and
# besides resolved against Debian's arm64 archive and their program run under the emulator.
add_test(NAME arm64.debian_packages COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
  -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/arm64_packages -DVERSION=${NCUBES_VERSION}
  -DWERROR=${NCUBES_WERROR} -DARCHITECTURE=arm64 -DSYSROOT=${arm64_root}
  -DAPT_CONFIG=${NCUBES_ARM64_DIR}/apt/apt.conf "-DLAUNCHER=${arm64_launcher}"
  -DSNAPSHOT=$<TARGET_FILE:ncubes_snapshot> -P ${CMAKE_CURRENT_SOURCE_DIR}/package.cmake)
set_tests_properties(arm64.debian_packages PROPERTIES LABELS arm64 PROCESSORS 2)
