# Makes a page of the web build from page.html.in: the controls table from scene/controls.tsv
# (as the manual page is made from it), the version, and the program's script, either inside
# the page (the single file) or beside it (the hosted form).
#
#   cmake -DCONTROLS=controls.tsv -DTEMPLATE=page.html.in -DVERSION=... -DOUTPUT=page.html
#         (-DSCRIPT=ncubes.js | -DSCRIPT_SRC=ncubes.js) -P page.cmake

# Text for HTML: &, < and > escaped, `code` marks as <kbd>.
function(html_of text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REGEX REPLACE "`([^`]*)`" "<kbd>\\1</kbd>" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(STRINGS ${CONTROLS} lines ENCODING UTF-8)
set(rows "")
foreach(line IN LISTS lines)
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^([^\t]+)\t([^\t]+)$")
    message(FATAL_ERROR "${CONTROLS}: not an input, a tab and an effect: ${line}")
  endif()
  html_of("${CMAKE_MATCH_1}" input)
  html_of("${CMAKE_MATCH_2}" effect)
  string(APPEND rows "<tr><td>${input}</td><td>${effect}</td></tr>\n")
endforeach()
string(REGEX REPLACE "\n$" "" NCUBES_CONTROLS_ROWS "${rows}")
set(NCUBES_VERSION ${VERSION})

if(DEFINED SCRIPT)
  file(READ ${SCRIPT} script)
  # Inside a <script> element the text ends at the first "</script": emscripten writes none,
  # and a build that did would make a broken page.
  string(FIND "${script}" "</script" closing)
  if(NOT closing EQUAL -1)
    message(FATAL_ERROR "${SCRIPT} holds \"</script\" and cannot go inside the page")
  endif()
  set(NCUBES_SCRIPT "<script>\n${script}</script>")
  set(NCUBES_FORM single)
else()
  set(NCUBES_SCRIPT "<script src=\"${SCRIPT_SRC}\"></script>")
  set(NCUBES_FORM hosted)
endif()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
