# Plays one snapshot script on two builds of a program and requires the same picture from both.
#
#   cmake -DSNAPSHOT=... -DWORK_DIR=... -DTITLE=... -DSCRIPT=... -DREFERENCE=... -DPROGRAM=...
#         -P same_picture.cmake
#
# SCRIPT is the snapshot tool's steps, REFERENCE the command of the build whose picture is
# right, PROGRAM the command of the build under test, each as words separated by spaces.

function(snap picture)
  execute_process(COMMAND ${SNAPSHOT} --out ${picture} --title ${TITLE} ${SCRIPT} ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "snapshot failed (${status}): ${ARGN}\n${out}")
  endif()
endfunction()

separate_arguments(SCRIPT UNIX_COMMAND "${SCRIPT}")
separate_arguments(REFERENCE UNIX_COMMAND "${REFERENCE}")
separate_arguments(PROGRAM UNIX_COMMAND "${PROGRAM}")
file(MAKE_DIRECTORY ${WORK_DIR})
snap(${WORK_DIR}/reference.png ${REFERENCE})
snap(${WORK_DIR}/under-test.png ${PROGRAM})
# The tool writes the pixels alone, compressed the same way every time: equal pictures are
# equal files.
file(SHA256 ${WORK_DIR}/reference.png reference)
file(SHA256 ${WORK_DIR}/under-test.png under_test)
if(NOT reference STREQUAL under_test)
  message(FATAL_ERROR "the pictures differ: ${WORK_DIR}/reference.png, ${WORK_DIR}/under-test.png")
endif()
