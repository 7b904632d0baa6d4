# A project of someone else's (tests/parent/) takes this tree in and builds its program on the
# toolkit: once with FetchContent from this clone's commit (CPack included before the tree),
# once with add_subdirectory of the sources and NCUBES_INSTALL=OFF (CPack included after). Each
# time:
#   - nothing of the ncubes program is built or installed (no ncubes, manual page, desktop
#     entry or icon), and of the toolkit only what NCUBES_INSTALL asks for is installed;
#   - the parent's build type stays empty, and its package is its own (spinner);
#   - its target scene lives beside the tree's;
#   - its program runs: a Shift-drag turns it and Esc ends it with 0 (PARENT_PROGRAM).
# What each configure printed, built and installed lands in WORK_DIR/<way>-*.txt.
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX=... -DPARENT_PROGRAM=...
#         -P parent.cmake

cmake_minimum_required(VERSION 3.16)
include(${CMAKE_CURRENT_LIST_DIR}/script_checks.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# The files of a tree, relative to it; for a build tree (BUILD) its programs, libraries and
# made files, not CMake's own.
function(list_files dir result)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${dir} ${dir}/*)
  if(ARGN STREQUAL "BUILD")
    list(FILTER files EXCLUDE REGEX "(^|/)(CMakeFiles|_deps/[^/]*-(src|subbuild))/|\\.(cmake|txt|make|marks|json|in|pc|h|cpp)$|(^|/)(Makefile|CMakeCache\\.txt|install_manifest\\.txt|ncubes-version\\.txt)$")
  endif()
  list(SORT files)
  set(${result} "${files}" PARENT_SCOPE)
endfunction()

function(check_parent way)
  set(build ${WORK_DIR}/${way}-build)
  set(prefix ${WORK_DIR}/${way}-prefix)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/parent -B ${build}
      -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  file(WRITE ${WORK_DIR}/${way}-configure.txt "${out}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${way}: the parent project does not configure:\n${out}")
  endif()
  if(out MATCHES "CMake (Warning|Deprecation Warning)")
    fail("${way}: configuring the parent project warns:\n${out}")
  endif()
  run(${CMAKE_COMMAND} --build ${build})
  run(${CMAKE_COMMAND} --install ${build} --prefix ${prefix})

  list_files(${build} built BUILD)
  list_files(${prefix} installed)
  string(REPLACE ";" "\n" text "${built}")
  file(WRITE ${WORK_DIR}/${way}-built.txt "${text}\n")
  string(REPLACE ";" "\n" text "${installed}")
  file(WRITE ${WORK_DIR}/${way}-installed.txt "${text}\n")

  foreach(file IN LISTS built)
    if(file MATCHES "(^|/)ncubes(\\.exe)?$|\\.1(\\.gz)?$")
      fail("${way}: the parent's build made ${file}")
    endif()
  endforeach()
  if(NOT "spinner" IN_LIST built)
    fail("${way}: the parent's program was not built: ${built}")
  endif()
  set(toolkit include/viewer/viewer.h lib/libviewer.a lib/pkgconfig/viewer.pc
    lib/cmake/viewer/viewerConfig.cmake share/doc/ncubes/LICENSE)
  if(way STREQUAL "add_subdirectory")
    set(toolkit "")  # NCUBES_INSTALL=OFF
  endif()
  set(wanted bin/spinner ${toolkit})
  foreach(file IN LISTS installed)
    if(NOT file MATCHES "^lib/cmake/viewer/" AND NOT file IN_LIST wanted)
      fail("${way}: the parent's install put ${file} there")
    endif()
  endforeach()
  foreach(file IN LISTS wanted)
    if(NOT file IN_LIST installed)
      fail("${way}: the parent's install left out ${file}")
    endif()
  endforeach()

  file(STRINGS ${build}/CMakeCache.txt build_type REGEX "^CMAKE_BUILD_TYPE:")
  if(NOT build_type MATCHES "^CMAKE_BUILD_TYPE:[A-Z]+=$")
    fail("${way}: the parent's build type became '${build_type}' (want it empty)")
  endif()
  file(STRINGS ${build}/CPackConfig.cmake package_name REGEX "^set\\(CPACK_PACKAGE_NAME ")
  if(NOT package_name STREQUAL "set(CPACK_PACKAGE_NAME \"spinner\")")
    fail("${way}: the parent's CPackConfig.cmake says ${package_name} (want spinner)")
  endif()

  execute_process(COMMAND ${PARENT_PROGRAM} ${build}/spinner spinner
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    fail("${way}: ${out}")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# FetchContent clones the commit checked out: what is not committed is not in it. Unpacked
# sources without git leave this way out.
execute_process(COMMAND git -C ${SOURCE_DIR} rev-parse HEAD RESULT_VARIABLE status
  OUTPUT_VARIABLE commit ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
if(status EQUAL 0)
  check_parent(fetchcontent -DSPINNER_NCUBES_GIT=${SOURCE_DIR} -DSPINNER_NCUBES_COMMIT=${commit}
    -DCPACK_FIRST=ON)
else()
  message(STATUS "not a git checkout: FetchContent left out")
endif()
check_parent(add_subdirectory -DSPINNER_NCUBES_SOURCE=${SOURCE_DIR} -DNCUBES_INSTALL=OFF)

if(failures)
  message(FATAL_ERROR "the toolkit in another project's build:${failures}")
endif()
