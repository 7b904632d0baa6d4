# What the scripted package checks share (package.cmake, source_package.cmake,
# windows_download.cmake): findings gathered with fail() and reported together at the end,
# run(), which stops the check when a command it needs fails and leaves the command's output in
# `out`, and lintian_clean().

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

# lintian on the packages (or the .changes of a build, which names its source package too) given
# after WHAT, down to its informational and pedantic tags: any finding fails but those the
# packages override, each with its reason.
function(lintian_clean what)
  execute_process(COMMAND lintian --fail-on error,warning,info,pedantic --info --pedantic ${ARGN}
    OUTPUT_VARIABLE findings ERROR_VARIABLE findings RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("lintian on ${what} (status ${status}):\n${findings}")
    set(failures "${failures}" PARENT_SCOPE)
  else()
    message(STATUS "lintian on ${what}:\n${findings}")
  endif()
endfunction()
