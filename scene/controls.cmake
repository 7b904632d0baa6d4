# Makes the help text's table of controls (a C++ header) and the manual page from the one list
# of controls, controls.tsv.
#
#   cmake -DCONTROLS=controls.tsv -DMAN_PAGE_IN=ncubes.1.in -DVERSION=...
#         -DHEADER=controls_table.h -DMAN_PAGE=ncubes.1 -P controls.cmake

file(STRINGS ${CONTROLS} lines ENCODING UTF-8)
set(table "")
set(man_controls "")
foreach(line IN LISTS lines)
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^([^\t]+)\t([^\t]+)$")
    message(FATAL_ERROR "${CONTROLS}: not an input, a tab and an effect: ${line}")
  endif()
  set(input ${CMAKE_MATCH_1})
  set(effect ${CMAKE_MATCH_2})

  # The help text is plain: `code` marks go, quotes and backslashes are escaped for C++.
  foreach(text input effect)
    string(REPLACE "`" "" plain "${${text}}")
    string(REPLACE "\\" "\\\\" plain "${plain}")
    string(REPLACE "\"" "\\\"" plain "${plain}")
    set(c_${text} "${plain}")
  endforeach()
  string(APPEND table "    {\"${c_input}\", \"${c_effect}\"},\n")

  # In troff, `code` is bold, a minus is \-, and \& keeps a leading dot or quote from being read
  # as a request.
  foreach(text input effect)
    string(REPLACE "\\" "\\e" troff "${${text}}")
    string(REGEX REPLACE "`([^`]*)`" "\\\\fB\\1\\\\fR" troff "${troff}")
    string(REGEX REPLACE "(\\\\fB[^\\\\]*)-" "\\1\\\\-" troff "${troff}")
    set(man_${text} "\\&${troff}")
  endforeach()
  string(APPEND man_controls ".TP\n${man_input}\n${man_effect}.\n")
endforeach()

file(WRITE ${HEADER}.new
  "// Made by scene/controls.cmake from scene/controls.tsv: edit that file instead.\n"
  "#pragma once\n\n"
  "namespace scene_detail {\n\n"
  "struct Control {\n  const char *input;\n  const char *effect;\n};\n\n"
  "constexpr Control kControls[] = {\n${table}};\n\n"
  "}  // namespace scene_detail\n")
# Rewritten only when it changed, so that an edit of the manual page alone recompiles nothing.
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${HEADER}.new ${HEADER})
file(REMOVE ${HEADER}.new)

set(NCUBES_VERSION ${VERSION})
string(REGEX REPLACE "\n$" "" NCUBES_CONTROLS "${man_controls}")
configure_file(${MAN_PAGE_IN} ${MAN_PAGE} @ONLY)
