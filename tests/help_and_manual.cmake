# The program's help and version without a display, its manual page as man shows it, and the
# README's Controls table: all of them say what controls.tsv says.
#
#   cmake -DPROGRAM=... -DMAN_PAGE=... -DCONTROLS=... -DREADME=... -DVERSION=...
#         -P help_and_manual.cmake

set(failures "")
macro(fail text)
  string(APPEND failures "\n  ${text}")
endmacro()

# Semicolons separate CMake's list items: texts are read with them spelled out.
set(semicolon "<semicolon>")
function(read_lines path variable)
  file(READ ${path} text ENCODING UTF-8)
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# Runs the program with DISPLAY unset; sets out, err and status.
function(run_without_display)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY ${PROGRAM} ${ARGN}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  string(REPLACE ";" "${semicolon}" out "${out}")
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
  set(status "${status}" PARENT_SCOPE)
endfunction()

# Runs of spaces and line breaks as one space, so that wrapped text compares with the source.
function(squeeze variable)
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${${variable}}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# Fails for every control whose input and effect do not stand in the text held by the variable
# `text`, as " INPUT EFFECT" followed by `after`; `what` names the text in the message.
macro(expect_every_control text after what)
  foreach(i RANGE 1 ${count})
    math(EXPR i "${i} - 1")
    list(GET inputs ${i} input)
    list(GET effects ${i} effect)
    string(FIND "${${text}}" " ${input} ${effect}${after}" at)
    if(at LESS 0)
      fail("${what} lacks the control '${input}': '${effect}'")
    endif()
  endforeach()
endmacro()

# The controls: input and effect as printed (no `code` marks), and the README's table rows.
read_lines(${CONTROLS} lines)
set(inputs "")
set(effects "")
set(table_rows "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^#\t][^\t]*)\t(.+)$")
    string(REPLACE "`" "" input "${CMAKE_MATCH_1}")
    string(REPLACE "`" "" effect "${CMAKE_MATCH_2}")
    list(APPEND inputs "${input}")
    list(APPEND effects "${effect}")
    list(APPEND table_rows "| ${CMAKE_MATCH_1} | ${CMAKE_MATCH_2} |")
  endif()
endforeach()
list(LENGTH inputs count)
if(count LESS 10)
  fail("${CONTROLS} lists ${count} controls")
endif()

# --help and -h: the same text, on standard output, with status 0 and no display.
run_without_display(--help)
set(help "${out}")
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  fail("ncubes --help: status ${status}, standard error '${err}'")
endif()
run_without_display(-h)
if(NOT status EQUAL 0 OR NOT out STREQUAL help)
  fail("ncubes -h: status ${status}, and not the text of --help")
endif()
foreach(wanted "Usage: ncubes [X OPTION]..." "-display DISPLAY" "--version" "Controls:")
  string(FIND "${help}" "${wanted}" at)
  if(at LESS 0)
    fail("ncubes --help does not say '${wanted}'")
  endif()
endforeach()
squeeze(help)
expect_every_control(help " " "ncubes --help")

run_without_display(--version)
if(NOT status EQUAL 0 OR NOT out STREQUAL "ncubes ${VERSION}\n")
  fail("ncubes --version: status ${status}, output '${out}' (want 'ncubes ${VERSION}')")
endif()

# Help that cannot be written is a failure, said on standard error.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY ${PROGRAM} --help
  OUTPUT_FILE /dev/full ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 1 OR NOT err MATCHES "cannot write")
  fail("ncubes --help > /dev/full: status ${status}, standard error '${err}'")
endif()

# The manual page as man shows it, on one long line per paragraph so that nothing is
# hyphenated; groff's warnings go to standard error.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=10000 MANROFFSEQ=
  man --warnings -E ascii -l ${MAN_PAGE}
  OUTPUT_VARIABLE manual ERROR_VARIABLE err RESULT_VARIABLE status)
string(REPLACE ";" "${semicolon}" manual "${manual}")
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  fail("man -l ncubes.1: status ${status}, warnings '${err}'")
endif()
foreach(section NAME SYNOPSIS DESCRIPTION OPTIONS CONTROLS ENVIRONMENT "EXIT STATUS" NOTES)
  if(NOT manual MATCHES "\n${section}\n")
    fail("the manual page has no section ${section}")
  endif()
endforeach()
foreach(wanted "ncubes - a ring of cubes" "DISPLAY" "--help" "--version" "-display"
               "Alt + left drag" "Ctrl+Alt+Left")
  string(FIND "${manual}" "${wanted}" at)
  if(at LESS 0)
    fail("the manual page does not say '${wanted}'")
  endif()
endforeach()
squeeze(manual)
expect_every_control(manual "." "the manual page")

# The README's table, row for row, then a blank line.
file(READ ${README} readme ENCODING UTF-8)
string(REPLACE ";" "${semicolon}" readme "${readme}")
string(REPLACE ";" "\n" rows "${table_rows}")
set(table "| Input | Effect |\n|---|---|\n${rows}\n\n")
string(FIND "${readme}" "${table}" at)
if(at LESS 0)
  fail("the README's Controls table differs from ${CONTROLS}; it should read:\n${table}")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
