# The Windows download as `make package-windows` makes it, unpacked: exactly the files it
# should hold; GUI programs that need no DLL beside them, stripped, carrying the program's icon
# as the group freeglut gives its window class, a version resource of the project's version and
# an application manifest; no path of the build machine in any file.
#
#   cmake -DFOLDER=... -DVERSION=... -DDESCRIPTION=... -DICON=... -DOBJDUMP=...
#         -DSOURCE_DIR=... -DWINDOWS_DIR=... -P windows_download.cmake
#
# FOLDER is the zip's one top folder, unpacked; SOURCE_DIR and WINDOWS_DIR the project's tree and
# the folder of the Windows build, which no file may name.

include(${CMAKE_CURRENT_LIST_DIR}/script_checks.cmake)

# One folder, named as the zip, with these files and no others.
get_filename_component(parent ${FOLDER} DIRECTORY)
file(GLOB tops RELATIVE ${parent} ${parent}/*)
if(NOT tops STREQUAL "ncubes-${VERSION}-windows-x86_64")
  fail("the zip unpacks to '${tops}', not one folder ncubes-${VERSION}-windows-x86_64")
endif()
set(wanted
  LICENSE.txt README.txt freeglut-COPYING.txt ncubes.exe teapot.exe
  examples/teapot/CMakeLists.txt examples/teapot/main.cpp examples/teapot/teapot.ico
  examples/teapot/teapot.rc
  include/GL/freeglut.h include/GL/freeglut_ext.h include/GL/freeglut_std.h
  include/GL/freeglut_ucall.h include/GL/glut.h include/viewer/viewer.h
  lib/cmake/FreeGLUT/FreeGLUTConfig.cmake lib/cmake/FreeGLUT/FreeGLUTConfigVersion.cmake
  lib/cmake/FreeGLUT/FreeGLUTTargets-release.cmake lib/cmake/FreeGLUT/FreeGLUTTargets.cmake
  lib/cmake/viewer/viewerConfig.cmake lib/cmake/viewer/viewerConfigVersion.cmake
  lib/cmake/viewer/viewerGlut.cmake lib/cmake/viewer/viewerTargets-release.cmake
  lib/cmake/viewer/viewerTargets.cmake
  lib/libglut.a lib/libviewer.a lib/pkgconfig/glut.pc lib/pkgconfig/viewer.pc)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${FOLDER} ${FOLDER}/*)
list(SORT files)
list(SORT wanted)
if(NOT files STREQUAL wanted)
  set(extra ${files})
  list(REMOVE_ITEM extra ${wanted})
  set(missing ${wanted})
  list(REMOVE_ITEM missing ${files})
  fail("files beyond the list: ${extra}; files missing: ${missing}")
endif()

# Windows' own DLLs are the only ones the programs load: they run where they are unpacked.
set(windows_dlls ADVAPI32.dll GDI32.dll KERNEL32.dll msvcrt.dll OPENGL32.dll USER32.dll
  WINMM.dll)
# The version resource's strings are UTF-16: every other byte of ASCII text is 0.
function(utf16 text variable)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
  set(${variable} ${hex} PARENT_SCOPE)
endfunction()
# The fixed part of the version resource holds the version as numbers: major and minor in one
# 32-bit word, patch and the commits since the release (0 at the release) in the next,
# little-endian.
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)(\\+([0-9]+)\\.g[0-9a-f]+)?$" _ "${VERSION}")
set(commits 0)
if(CMAKE_MATCH_5)
  set(commits ${CMAKE_MATCH_5})
endif()
# The manifest has the same four numbers, with dots.
set(manifest_version "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.${commits}")
set(version_words "")
foreach(number ${CMAKE_MATCH_2} ${CMAKE_MATCH_1} ${commits} ${CMAKE_MATCH_3})
  math(EXPR word "${number}" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "" word "${word}")
  string(LENGTH "${word}" length)
  while(length LESS 4)
    string(PREPEND word 0)
    math(EXPR length "${length} + 1")
  endwhile()
  string(REGEX REPLACE "^(..)(..)$" "\\2\\1" word "${word}")
  string(APPEND version_words "${word}")
endforeach()
# FileVersion (two words) and ProductVersion (two words) follow the signature and the
# structure's own version.
set(fixed_version "bd04effe00000100${version_words}${version_words}")

file(READ ${ICON} icon HEX)
string(LENGTH "${icon}" icon_length)
foreach(program ncubes teapot)
  set(exe ${FOLDER}/${program}.exe)
  if(NOT EXISTS ${exe})
    continue()
  endif()
  # The link time as objdump prints it in UTC: none is the epoch.
  run(${CMAKE_COMMAND} -E env TZ=UTC ${OBJDUMP} -p ${exe})
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${out}")
  string(REPLACE "DLL Name: " "" imports "${imports}")
  set(foreign ${imports})
  list(REMOVE_ITEM foreign ${windows_dlls})
  if(foreign OR NOT imports)
    fail("${program}.exe loads ${imports}: beyond Windows' own, ${foreign}")
  endif()
  if(NOT out MATCHES "Time/Date[\t ]+Thu Jan  1 00:00:00 1970")
    string(REGEX MATCH "Time/Date[^\n]*" stamp "${out}")
    fail("${program}.exe has a link time in its header (${stamp}): two links differ")
  endif()
  # Linked for the GUI subsystem: Windows opens no console beside the window.
  if(NOT out MATCHES "\nSubsystem[\t ]+00000002[\t ]+\\(Windows GUI\\)")
    string(REGEX MATCH "\nSubsystem[^\n]*" subsystem "${out}")
    fail("${program}.exe is not a GUI program:${subsystem}")
  endif()
  run(${OBJDUMP} -f ${exe})
  if(out MATCHES "HAS_DEBUG|HAS_SYMS")
    fail("${program}.exe is not stripped: ${out}")
  endif()

  # wrestool rebuilds an icon file from the program's icon group: the icon file of the tree,
  # byte for byte, followed by the padding that aligns the last image in the program.
  set(carried "")
  execute_process(COMMAND wrestool --extract --type=group_icon ${exe} --output=${exe}.ico
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(status EQUAL 0 AND EXISTS ${exe}.ico)
    file(READ ${exe}.ico carried HEX)
    file(REMOVE ${exe}.ico)
  endif()
  string(LENGTH "${carried}" carried_length)
  set(carried_icon "")
  set(padding "")
  if(carried_length GREATER_EQUAL icon_length)
    string(SUBSTRING "${carried}" 0 ${icon_length} carried_icon)
    string(SUBSTRING "${carried}" ${icon_length} -1 padding)
  endif()
  if(NOT carried_icon STREQUAL icon OR NOT padding MATCHES "^(00)*$")
    fail("${program}.exe does not carry ${ICON}")
  endif()

  # One icon group, named as freeglut on Windows loads its window class's icon.
  run(wrestool --list --type=group_icon ${exe})
  if(NOT out MATCHES "^--type=14 --name='GLUT_ICON' [^\n]*\n?$")
    fail("${program}.exe: its icon groups are not the one GLUT_ICON: ${out}")
  endif()

  # The manifest, resource 1 of type 24: a user's program for Windows 7 to 11, not DPI aware.
  # Windows refuses to start a program whose manifest is not well-formed XML; Wine does not.
  set(manifest "")
  execute_process(COMMAND wrestool --extract --raw --type=24 --name=1 ${exe}
    --output=${exe}.manifest RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(status EQUAL 0 AND EXISTS ${exe}.manifest)
    file(READ ${exe}.manifest manifest)
    execute_process(COMMAND xmllint --noout ${exe}.manifest RESULT_VARIABLE status
      ERROR_VARIABLE malformed)
    file(REMOVE ${exe}.manifest)
    if(NOT status EQUAL 0)
      fail("${program}.exe: its manifest is not well-formed XML: ${malformed}")
    endif()
  endif()
  string(REGEX REPLACE "<!--([^-]|-[^-])*-->" "" manifest "${manifest}")
  foreach(setting
      "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"
      "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>"  # Windows 7
      "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>"  # 8
      "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>"  # 8.1
      "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"  # 10 and 11
      "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">false</dpiAware>"
      "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">unaware</dpiAwareness>"
      "name=\"ncubes.${program}\" version=\"${manifest_version}\"")
    string(FIND "${manifest}" "${setting}" at)
    if(at LESS 0)
      fail("${program}.exe: the manifest lacks ${setting}")
    endif()
  endforeach()

  set(resource "")
  execute_process(COMMAND wrestool --extract --raw --type=version ${exe} --output=${exe}.version
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(status EQUAL 0 AND EXISTS ${exe}.version)
    file(READ ${exe}.version resource HEX)
    file(REMOVE ${exe}.version)
  endif()
  if(NOT resource MATCHES "${fixed_version}")
    fail("${program}.exe: the version resource's numbers are not ${VERSION}")
  endif()
  set(description "${DESCRIPTION}")
  if(program STREQUAL "teapot")
    set(description "A teapot to turn, zoom and pan: the viewer toolkit's example")
  endif()
  foreach(pair "ProductName=ncubes" "ProductVersion=${VERSION}" "FileVersion=${VERSION}"
      "FileDescription=${description}" "OriginalFilename=${program}.exe")
    string(REGEX MATCH "^([^=]+)=(.*)$" _ "${pair}")
    set(name "${CMAKE_MATCH_1}")
    set(text "${CMAKE_MATCH_2}")
    utf16("${name}" key)
    utf16("${text}" value)
    # The key, its terminating 0 and the padding to a 32-bit boundary, then the value and its 0.
    if(NOT resource MATCHES "${key}0000(0000)?${value}0000")
      fail("${program}.exe: the version resource lacks ${name} '${text}'")
    endif()
  endforeach()
endforeach()

# The README and the toolkit's files say nothing of where the zip was built.
foreach(path ${SOURCE_DIR} ${WINDOWS_DIR})
  execute_process(COMMAND grep -rlF -e ${path} ${FOLDER} OUTPUT_VARIABLE naming)
  if(naming)
    string(STRIP "${naming}" naming)
    fail("files naming ${path}: ${naming}")
  endif()
endforeach()

# Read as bytes: CMake's text reading drops carriage returns.
string(HEX "ncubes ${VERSION} for 64-bit Windows\r\n" first_line)
file(READ ${FOLDER}/README.txt readme HEX)
string(FIND "${readme}" "${first_line}" at)
if(NOT at EQUAL 0)
  fail("README.txt does not start with the program and its version, in Windows' line endings")
endif()

if(failures)
  message(FATAL_ERROR "the Windows download:${failures}")
endif()
