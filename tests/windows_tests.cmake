# The Windows download that `make test-windows` cross-compiles and packs in NCUBES_WINDOWS_DIR,
# unpacked and run under Wine on Xvfb: its files, the end-to-end tests again against its
# ncubes.exe, its teapot.exe, and the teapot example built against the unpacked folder alone.
# Labelled "windows"; `make test` leaves them out.
set(NCUBES_WINDOWS_DIR ${PROJECT_SOURCE_DIR}/build-windows CACHE PATH
    "Where make test-windows builds the Windows programs and keeps the Wine prefix")
# Debian installs wine64 in Wine's library folder, not on PATH.
find_program(NCUBES_WINE64 wine64 PATHS /usr/lib/wine)
set(windows_top ncubes-${NCUBES_VERSION}-windows-x86_64)
set(windows_zip ${NCUBES_WINDOWS_DIR}/ncubes/${windows_top}.zip)
set(windows_unpacked ${CMAKE_CURRENT_BINARY_DIR}/windows-download)
set(windows_folder ${windows_unpacked}/${windows_top})

# The zip unpacked afresh for every run; the tests of the programs use what it holds.
add_test(NAME windows.unpack COMMAND sh -c "rm -rf \"$1\" && unzip -q \"$0\" -d \"$1\""
  ${windows_zip} ${windows_unpacked})
set_tests_properties(windows.unpack PROPERTIES LABELS windows FIXTURES_SETUP windows_download)

add_test(NAME windows.download COMMAND ${CMAKE_COMMAND} -DFOLDER=${windows_folder}
  -DVERSION=${NCUBES_VERSION} "-DDESCRIPTION=${PROJECT_DESCRIPTION}"
  -DICON=${PROJECT_SOURCE_DIR}/desktop/icons/ncubes.ico
  -DOBJDUMP=x86_64-w64-mingw32-objdump
  -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DWINDOWS_DIR=${NCUBES_WINDOWS_DIR}
  -P ${CMAKE_CURRENT_SOURCE_DIR}/windows_download.cmake)
set_tests_properties(windows.download PROPERTIES LABELS windows
  FIXTURES_REQUIRED windows_download)

set(wine_environment WINEPREFIX=${NCUBES_WINDOWS_DIR}/wine-prefix WINEDEBUG=-all)
# Wine names its X windows after the .exe (their WM_CLASS is Wine's, not the class the Linux
# program sets for its desktop entry), so the class test stays with the Linux runs.
set(linux_only ProgramWindow.CarriesTheClassItsDesktopEntryNames)
set(windows_filters "")
foreach(suite ProgramWindow SamePictures Dragging Resizing Keys QuitMenu ProgramAtRest)
  list(APPEND windows_filters ${suite}.*:-${linux_only})
endforeach()
# What the tests meet under Wine (see docs/windows.md): keys reach the window once it was
# clicked; the drawing area sits below and right of the requested place, where the frame
# Windows gives the window would be; freeglut's menus use its 8 x 13 font on Windows.
# One Wine prefix is one Windows desktop, where one window at a time is the active one: the
# tests take turns.
ncubes_e2e_against(windows
  PROGRAM ${windows_folder}/ncubes.exe LAUNCHER ${NCUBES_WINE64}
  FILTERS ${windows_filters}
  ENVIRONMENT ${wine_environment} NCUBES_E2E_FOCUS=click NCUBES_E2E_WINDOW_AT=54,73
    NCUBES_E2E_MENU_FONT=8x13
  PROPERTIES RESOURCE_LOCK wine_desktop FIXTURES_REQUIRED "wine;windows_download")

# The download's teapot shows the same picture after a Shift-drag as the Linux build of it.
add_test(NAME windows.teapot COMMAND ${CMAKE_COMMAND} -DSNAPSHOT=$<TARGET_FILE:ncubes_snapshot>
  -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/windows_teapot -DTITLE=teapot
  "-DSCRIPT=--drag shift 100,100 150,100" -DREFERENCE=$<TARGET_FILE:ncubes_teapot>
  "-DPROGRAM=${NCUBES_WINE64} ${windows_folder}/teapot.exe"
  -P ${CMAKE_CURRENT_SOURCE_DIR}/same_picture.cmake)
set_tests_properties(windows.teapot PROPERTIES ENVIRONMENT "${wine_environment}"
  LABELS windows RESOURCE_LOCK wine_desktop FIXTURES_REQUIRED "wine;windows_download")

# The teapot example as a checkout holds it, without the icon the download adds, builds for
# Windows against the unpacked folder too.
add_test(NAME windows.teapot_from_checkout COMMAND sh -c
  "rm -rf \"$0\" && cmake -S \"$1\" -B \"$0\" -DCMAKE_TOOLCHAIN_FILE=\"$2\" -DCMAKE_PREFIX_PATH=\"$3\" && cmake --build \"$0\""
  ${CMAKE_CURRENT_BINARY_DIR}/windows_teapot_from_checkout ${PROJECT_SOURCE_DIR}/examples/teapot
  ${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake ${windows_folder})
set_tests_properties(windows.teapot_from_checkout PROPERTIES LABELS windows
  FIXTURES_REQUIRED windows_download)

# The teapot example built in an unpacked copy of the zip by its README's commands, with the
# project's tree and the Windows build folder out of sight, and the programs run.
set(toolkit_work ${CMAKE_CURRENT_BINARY_DIR}/windows_toolkit)
add_test(NAME windows.toolkit_build COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows_toolkit.sh build
  ${toolkit_work} ${windows_zip} ${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
  ${NCUBES_WINDOWS_DIR} ${PROJECT_SOURCE_DIR})
set_tests_properties(windows.toolkit_build PROPERTIES LABELS windows
  FIXTURES_SETUP windows_toolkit)
add_test(NAME windows.toolkit_run COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows_toolkit.sh run
  ${toolkit_work} ${NCUBES_WINE64} $<TARGET_FILE:ncubes_snapshot> $<TARGET_FILE:ncubes_teapot>
  ${CMAKE_CURRENT_SOURCE_DIR}/same_picture.cmake)
set_tests_properties(windows.toolkit_run PROPERTIES ENVIRONMENT "${wine_environment}"
  LABELS windows RESOURCE_LOCK wine_desktop FIXTURES_REQUIRED "wine;windows_toolkit")

# The programs as a Windows user meets them: their window's icon, --help and --version on a pipe
# and on a console, failures on either or in a message box (tests/test_windows_program.cpp).
# Its message boxes are answered by a Windows program of its own, built here with MinGW-w64.
find_program(NCUBES_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(NCUBES_ICOTOOL icotool)
add_executable(ncubes_windows_program_tests test_windows_program.cpp)
target_include_directories(ncubes_windows_program_tests PRIVATE support)
target_link_libraries(ncubes_windows_program_tests PRIVATE ncubes_xdriver GTest::gtest_main)
ncubes_warnings(ncubes_windows_program_tests)
ncubes_short_output_name(ncubes_windows_program_tests)
set(answer_box ${CMAKE_CURRENT_BINARY_DIR}/windows_answer_box.exe)
add_test(NAME windows.answer_box COMMAND ${NCUBES_MINGW_CXX} -O2 -static -Wall -Wextra -Werror
  -o ${answer_box} ${CMAKE_CURRENT_SOURCE_DIR}/windows_answer_box.cpp)
set_tests_properties(windows.answer_box PROPERTIES LABELS windows
  FIXTURES_SETUP windows_answer_box)
set(program_work ${CMAKE_CURRENT_BINARY_DIR}/windows_program)
file(MAKE_DIRECTORY ${program_work})
# A Linux library that holds up the exit of the process it names (slow_unix_exit.cpp).
add_library(ncubes_slow_unix_exit MODULE slow_unix_exit.cpp)
ncubes_warnings(ncubes_slow_unix_exit)
ncubes_short_output_name(ncubes_slow_unix_exit)
add_dependencies(ncubes_windows_program_tests ncubes_slow_unix_exit)
add_test(NAME windows.program COMMAND ncubes_windows_program_tests)
set_tests_properties(windows.program PROPERTIES LABELS windows
  ENVIRONMENT "${wine_environment};NCUBES_WINE64=${NCUBES_WINE64};NCUBES_WINDOWS_FOLDER=${windows_folder};NCUBES_LINUX_PROGRAM=$<TARGET_FILE:ncubes>;NCUBES_ANSWER_BOX=${answer_box};NCUBES_ICON=${PROJECT_SOURCE_DIR}/desktop/icons/ncubes.ico;NCUBES_ICOTOOL=${NCUBES_ICOTOOL};NCUBES_WORK_DIR=${program_work};NCUBES_SLOW_UNIX_EXIT=$<TARGET_FILE:ncubes_slow_unix_exit>"
  RESOURCE_LOCK wine_desktop FIXTURES_REQUIRED "wine;windows_download;windows_answer_box")

# Wine's server outlives the last Windows program by a few seconds, and the end-to-end tests keep
# one for each session until it ends (viewer_session.h); the run ends with the server, even one
# a stopped test left.
get_filename_component(wine_dir ${NCUBES_WINE64} DIRECTORY)
add_test(NAME windows.wine_ends COMMAND sh -c "\"$0\" -k 2>/dev/null; \"$0\" --wait"
  ${wine_dir}/wineserver)
set_tests_properties(windows.wine_ends PROPERTIES ENVIRONMENT "${wine_environment}"
  LABELS windows FIXTURES_CLEANUP wine)

# The Wine prefix scripts/wine-prefix keeps is made again when the script changes, and kept else.
add_test(NAME windows.wine_prefix_stamp
  COMMAND ${PROJECT_SOURCE_DIR}/tests/script_caches.sh ${PROJECT_SOURCE_DIR} wine)
set_tests_properties(windows.wine_prefix_stamp PROPERTIES LABELS windows)
