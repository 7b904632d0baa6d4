# Installs the toolkit into a scratch prefix and checks the licence it carries, builds the teapot
# example against that prefix alone, and runs it headless through the snapshot tool, resized once.
# Then moves the prefix elsewhere and builds the example again with one compiler line over
# pkg-config, as a program with a plain Makefile would, and runs that too. Last, the programs
# the README and docs/toolkit.md show are built the same way, and a letter key, an arrow key and
# a Shift-drag must each change what they show.
#
#   cmake -DBUILD_DIR=... -DEXAMPLE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX=...
#         [-DFLAGS=...] -DSNAPSHOT=... -DLIBDIR=... -DLICENSE=... -DPAGES=README.md;...
#         -P toolkit_package.cmake
#
# FLAGS is the instrumentation the toolkit was built with (sanitizers), which the
# example needs too.

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# Only the public header is installed; the toolkit's private ones stay in its sources.
file(GLOB_RECURSE headers RELATIVE ${prefix}/include ${prefix}/include/*)
if(NOT headers STREQUAL "viewer/viewer.h")
  message(FATAL_ERROR "installed headers: ${headers} (want viewer/viewer.h alone)")
endif()

# The licence goes with the installed tree, and the header names it at its top, as it is
# copied into other trees on its own.
file(READ ${LICENSE} licence)
set(installed_licence ${prefix}/share/doc/ncubes/LICENSE)
if(NOT EXISTS ${installed_licence})
  message(FATAL_ERROR "no share/doc/ncubes/LICENSE in the installed tree")
endif()
file(READ ${installed_licence} installed)
if(NOT installed STREQUAL licence)
  message(FATAL_ERROR "the installed share/doc/ncubes/LICENSE is not the sources' LICENSE")
endif()
file(STRINGS ${prefix}/include/viewer/viewer.h opening LIMIT_COUNT 4)
if(NOT opening MATCHES "Copyright \\(c\\) 2026 the ncubes authors\\. SPDX-License-Identifier: MIT;")
  message(FATAL_ERROR "the installed viewer.h opens with\n${opening}\n(want its licence there)")
endif()

run(${CMAKE_COMMAND} -S ${EXAMPLE_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}"
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)

set(picture ${WORK_DIR}/teapot.png)
run(${SNAPSHOT} --out ${picture} --title teapot --resize 320x240 ${WORK_DIR}/build/teapot)
# The PNG header's width and height: the example redrew at its new size.
file(READ ${picture} size OFFSET 16 LIMIT 8 HEX)
if(NOT size STREQUAL "00000140000000f0")
  message(FATAL_ERROR "teapot.png is not 320 x 240 (header ${size})")
endif()

# The toolkit's pkg-config file knows the prefix from where it lies: moved, it still works.
set(moved ${WORK_DIR}/moved-prefix)
file(RENAME ${prefix} ${moved})
set(ENV{PKG_CONFIG_PATH} ${moved}/${LIBDIR}/pkgconfig)
set(teapot ${WORK_DIR}/teapot-pkg-config)
run(sh -c "${CXX} ${FLAGS} -Wall -Wextra -Werror -o ${teapot} ${EXAMPLE_DIR}/main.cpp \
  $(pkg-config --cflags --libs viewer)")
run(pkg-config --cflags viewer)
string(FIND "${out}" "-I${moved}/" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "pkg-config --cflags viewer: '${out}' (want the moved prefix's include)")
endif()
run(${SNAPSHOT} --out ${WORK_DIR}/teapot-pkg-config.png --title teapot --resize 320x240 ${teapot})

# The C++ block of each page that holds main(): copied from it, it is a whole program, whose
# keys and drags reach the toolkit (the snapshot tool fails on a step that changes nothing).
foreach(page IN LISTS PAGES)
  file(READ ${page} text)
  set(program "")
  while(program STREQUAL "")
    string(FIND "${text}" "```cpp\n" start)
    if(start EQUAL -1)
      message(FATAL_ERROR "${page} shows no program with main() in a cpp block")
    endif()
    math(EXPR start "${start} + 7")
    string(SUBSTRING "${text}" ${start} -1 text)
    string(FIND "${text}" "```" end)
    string(SUBSTRING "${text}" 0 ${end} block)
    if(block MATCHES "\nint main\\(")
      set(program "${block}")
    endif()
  endwhile()
  get_filename_component(name ${page} NAME_WE)
  set(source ${WORK_DIR}/${name}-program.cpp)
  file(WRITE ${source} "${program}")
  run(sh -c "${CXX} ${FLAGS} -Wall -Wextra -Werror -o ${WORK_DIR}/${name}-program ${source} \
    $(pkg-config --cflags --libs viewer)")
  run(${SNAPSHOT} --out ${WORK_DIR}/${name}-program.png --title app --keys x --keys Right
      --drag shift 100,100 130,80 ${WORK_DIR}/${name}-program)
endforeach()
