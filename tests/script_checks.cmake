# What the scripted package checks share (package.cmake, windows_download.cmake): findings
# gathered with fail() and reported together at the end, and run(), which stops the check when
# a command it needs fails and leaves the command's output in `out`.

set(failures "")
macro(fail text)
  string(APPEND failures "\n  ${text}")
endmacro()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()
