# Makes the Debian packages as `make package` does (scripts/make-package) and checks what is in
# them: their names, control fields and files, that the program in the package runs and opens
# its window on its first frame, that its manual page, desktop entry and icons are sound, and
# that lintian finds nothing unexpected.
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DVERSION=... -DCXX=... -DWERROR=ON|OFF
#         -DSNAPSHOT=... -P package.cmake
#
# For another architecture (as `make package-arm64` makes them), instead of CXX:
#   -DARCHITECTURE=arm64 -DSYSROOT=... -DLAUNCHER=... -DAPT_CONFIG=...
# SYSROOT is the root of that architecture's packages the program is built against, LAUNCHER
# the command that runs its programs here (words separated by spaces), APT_CONFIG the private
# apt configuration of that architecture the root was fetched with (scripts/private-apt): the
# packages' dependencies must resolve against Debian's archive for it.

include(${CMAKE_CURRENT_LIST_DIR}/script_checks.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
set(tree ${WORK_DIR}/tree)
separate_arguments(launcher UNIX_COMMAND "${LAUNCHER}")
if(ARCHITECTURE)
  set(architecture ${ARCHITECTURE})
  run(${SOURCE_DIR}/scripts/make-package --arch ${architecture} --sysroot ${SYSROOT} ${tree}
      -DNCUBES_WERROR=${WERROR})
else()
  run(dpkg --print-architecture)
  string(STRIP "${out}" architecture)
  run(${SOURCE_DIR}/scripts/make-package ${tree} -DCMAKE_CXX_COMPILER=${CXX}
      -DNCUBES_WERROR=${WERROR})
endif()
# Where Debian puts a library: lib/<multiarch triplet>.
run(dpkg-architecture -a${architecture} -qDEB_HOST_MULTIARCH)
string(STRIP "${out}" multiarch)
set(LIBDIR lib/${multiarch})

# Checks the package `name`: control fields matching the regular expressions given as
# FIELD=EXPRESSION, and exactly the files listed. Leaves it unpacked in WORK_DIR/unpacked/name.
function(check_package name)
  cmake_parse_arguments(PARSE_ARGV 1 want "" "" "FIELDS;FILES")
  set(deb ${tree}/${name}_${VERSION}_${architecture}.deb)
  if(NOT EXISTS ${deb})
    file(GLOB made RELATIVE ${tree} ${tree}/*.deb)
    fail("no ${name}_${VERSION}_${architecture}.deb; CPack made: ${made}")
    set(failures "${failures}" PARENT_SCOPE)
    return()
  endif()
  foreach(field_and_expression IN LISTS want_FIELDS)
    string(REGEX MATCH "^([^=]+)=(.*)$" _ "${field_and_expression}")
    set(field ${CMAKE_MATCH_1})
    set(expression "${CMAKE_MATCH_2}")
    execute_process(COMMAND dpkg-deb --field ${deb} ${field} OUTPUT_VARIABLE value
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT value MATCHES "${expression}")
      fail("${name}: ${field} is '${value}', not matching '${expression}'")
    endif()
  endforeach()

  set(unpacked ${WORK_DIR}/unpacked/${name})
  file(MAKE_DIRECTORY ${unpacked})
  run(dpkg-deb --extract ${deb} ${unpacked})
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${unpacked} ${unpacked}/*)
  list(SORT files)
  set(wanted ${want_FILES})
  list(SORT wanted)
  if(NOT files STREQUAL wanted)
    string(REPLACE ";" "\n    " files "${files}")
    string(REPLACE ";" "\n    " wanted "${wanted}")
    fail("${name} holds\n    ${files}\n  instead of\n    ${wanted}")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# The run-time libraries come from dpkg-shlibdeps, with the versions it found.
foreach(library libc6 libstdc\\+\\+6 libgcc-s1 libglut3\\.12)
  list(APPEND shlibdeps "Depends=(^|, )${library} \\(>= [^)]+\\)(,|$)")
endforeach()
# OpenGL through the vendor-neutral dispatch (GLVND), and Xlib for the window's class.
foreach(library libopengl0 libglx0 libx11-6)
  list(APPEND shlibdeps "Depends=(^|, )${library}(,|$)")
endforeach()
# The version as a pattern: past a release it holds a + (0.1.0+3.gabc1234).
string(REGEX REPLACE "([.+])" "\\\\\\1" version_pattern "${VERSION}")
check_package(ncubes
  FIELDS "Package=^ncubes$" "Version=^${version_pattern}$" "Architecture=^${architecture}$"
    "Section=^graphics$" "Priority=^optional$" "Maintainer=^[^<]+ <[^@>]+@[^>]+>$"
    "Description=^ring of cubes to turn, zoom and pan\n .+" ${shlibdeps}
  FILES usr/bin/ncubes usr/share/man/man1/ncubes.1.gz usr/share/applications/ncubes.desktop
    usr/share/icons/hicolor/48x48/apps/ncubes.png usr/share/icons/hicolor/128x128/apps/ncubes.png
    usr/share/doc/ncubes/copyright usr/share/doc/ncubes/changelog.gz)
check_package(libviewer-dev
  FIELDS "Package=^libviewer-dev$" "Version=^${version_pattern}$" "Architecture=^${architecture}$"
    "Section=^libdevel$" "Depends=^libglut-dev, libgl-dev$"
    "Description=^viewer toolkit for GLUT programs \\(static library\\)\n .+"
  FILES usr/include/viewer/viewer.h usr/${LIBDIR}/libviewer.a
    usr/${LIBDIR}/cmake/viewer/viewerConfig.cmake usr/${LIBDIR}/cmake/viewer/viewerConfigVersion.cmake
    usr/${LIBDIR}/cmake/viewer/viewerTargets.cmake usr/${LIBDIR}/cmake/viewer/viewerGlut.cmake
    usr/${LIBDIR}/cmake/viewer/viewerTargets-release.cmake usr/${LIBDIR}/pkgconfig/viewer.pc
    usr/share/doc/libviewer-dev/copyright usr/share/doc/libviewer-dev/changelog.gz
    usr/share/doc/libviewer-dev/examples/teapot/CMakeLists.txt
    usr/share/doc/libviewer-dev/examples/teapot/main.cpp
    usr/share/doc/libviewer-dev/examples/teapot/teapot.rc)

set(pc_file ${WORK_DIR}/unpacked/libviewer-dev/usr/${LIBDIR}/pkgconfig/viewer.pc)
if(EXISTS ${pc_file})
  file(READ ${pc_file} pc)
  if(NOT pc MATCHES "\nprefix=/usr\n" OR NOT pc MATCHES "\nLibs: -L\\\${libdir} -lviewer\n"
     OR NOT pc MATCHES "\nlibdir=\\\${prefix}/${LIBDIR}\n")
    fail("the packaged viewer.pc reads:\n${pc}")
  endif()
endif()

# Each package's copyright file, in Debian's machine-readable form, grants what LICENSE grants:
# every file under Expat (Debian's name for the MIT licence), with LICENSE's copyright line and
# its full text.
file(READ ${SOURCE_DIR}/LICENSE licence)
string(REGEX MATCH "\nCopyright \\(c\\) ([^\n]+)\n" _ "${licence}")
set(holders "${CMAKE_MATCH_1}")
string(FIND "${licence}" "Permission is hereby granted" at)
string(SUBSTRING "${licence}" ${at} -1 permission)
foreach(name ncubes libviewer-dev)
  set(copyright_file ${WORK_DIR}/unpacked/${name}/usr/share/doc/${name}/copyright)
  if(NOT EXISTS ${copyright_file})
    continue()  # its absence is reported with the package's files
  endif()
  file(READ ${copyright_file} copyright)
  # The licence's own paragraph, its text indented by one space and blank lines written " .".
  string(FIND "${copyright}" "\n\nLicense: Expat\n" at REVERSE)
  set(text "")
  if(at GREATER 0)
    math(EXPR at "${at} + 17")
    string(SUBSTRING "${copyright}" ${at} -1 text)
    string(REGEX REPLACE "(^|\n) \\.\n" "\\1\n" text "${text}")
    string(REGEX REPLACE "(^|\n) " "\\1" text "${text}")
  endif()
  set(format "https://www\\.debian\\.org/doc/packaging-manuals/copyright-format/1\\.0/")
  if(NOT copyright MATCHES "^Format: ${format}\n"
     OR NOT copyright MATCHES "\n\nFiles: \\*\nCopyright: ${holders}\nLicense: Expat\n"
     OR NOT text STREQUAL permission)
    fail("${name}'s copyright file does not grant LICENSE's terms in Debian's form:\n${copyright}")
  endif()
endforeach()

# What the program's package holds works: the program answers, the manual page shows without
# warnings, the desktop entry is valid and names the icon, the icons are PNGs of their sizes.
set(unpacked ${WORK_DIR}/unpacked/ncubes)
if(EXISTS ${unpacked}/usr/bin/ncubes)
  execute_process(COMMAND ${launcher} ${unpacked}/usr/bin/ncubes --version OUTPUT_VARIABLE version)
  if(NOT version STREQUAL "ncubes ${VERSION}\n")
    fail("the packaged ncubes --version says '${version}'")
  endif()
  # Its first frame, as the snapshot tool saves it: the reference picture's very bytes.
  set(first_frame ${WORK_DIR}/first-frame.png)
  execute_process(COMMAND ${SNAPSHOT} --out ${first_frame} -- ${launcher} ${unpacked}/usr/bin/ncubes
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    fail("the packaged ncubes showed no first frame (${status}): ${out}")
  else()
    file(SHA256 ${first_frame} shown)
    file(SHA256 ${SOURCE_DIR}/tests/pictures/first-frame.png reference)
    if(NOT shown STREQUAL reference)
      fail("the packaged ncubes's first frame ${first_frame} is not tests/pictures/first-frame.png")
    endif()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANROFFSEQ=
    man --warnings -E UTF-8 -l ${unpacked}/usr/share/man/man1/ncubes.1.gz
    OUTPUT_VARIABLE manual ERROR_VARIABLE warnings RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "" OR NOT manual MATCHES "CONTROLS")
    fail("the packaged manual page: status ${status}, warnings '${warnings}'")
  endif()
  set(entry ${unpacked}/usr/share/applications/ncubes.desktop)
  execute_process(COMMAND desktop-file-validate ${entry} OUTPUT_VARIABLE out ERROR_VARIABLE out
    RESULT_VARIABLE status)
  file(READ ${entry} text)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "" OR NOT text MATCHES "\nIcon=ncubes\n"
     OR NOT text MATCHES "\nExec=ncubes\n" OR NOT text MATCHES "\nStartupWMClass=ncubes\n")
    fail("the desktop entry: desktop-file-validate says (${status}) '${out}'; it reads:\n${text}")
  endif()
  # The PNG signature, then the header chunk with width and height: 48 is 0x30, 128 is 0x80.
  foreach(size_and_hex 48:00000030 128:00000080)
    string(REPLACE ":" ";" size_and_hex ${size_and_hex})
    list(GET size_and_hex 0 size)
    list(GET size_and_hex 1 side)
    file(READ ${unpacked}/usr/share/icons/hicolor/${size}x${size}/apps/ncubes.png header
      LIMIT 24 HEX)
    if(NOT header MATCHES "^89504e470d0a1a0a0000000d49484452${side}${side}$")
      fail("the ${size}x${size} icon is not a ${size} x ${size} PNG (header ${header})")
    endif()
  endforeach()
endif()

# The packages' dependencies resolve against the archive: apt, with nothing installed yet,
# would install both packages and what they need. `apt-get --simulate` installs nothing.
if(APT_CONFIG)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env APT_CONFIG=${APT_CONFIG}
    apt-get --simulate -qq install ${tree}/ncubes_${VERSION}_${architecture}.deb
    ${tree}/libviewer-dev_${VERSION}_${architecture}.deb
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  foreach(package ncubes libviewer-dev libglut3.12 libglut-dev libgl1-mesa-dri)
    if(NOT out MATCHES "(^|\n)Inst ${package} ")
      set(status "${status}; ${package} not installed")
    endif()
  endforeach()
  if(NOT status STREQUAL "0")
    fail("apt cannot install the packages (${status}):\n${out}")
  endif()
endif()

# Nothing is overridden: the program is stripped as debhelper strips it.
file(GLOB debs ${tree}/*.deb)
lintian_clean("the packages" ${debs})

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
