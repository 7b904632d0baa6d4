# The Windows build that `make test-windows` cross-compiles into NCUBES_WINDOWS_DIR, run under
# Wine on Xvfb: the end-to-end tests again against ncubes.exe, and the teapot example built
# against the installed Windows toolkit. Labelled "windows"; `make test` leaves them out.
set(NCUBES_WINDOWS_DIR ${PROJECT_SOURCE_DIR}/build-windows CACHE PATH
    "Where make test-windows builds the Windows programs and keeps the Wine prefix")
# Debian installs wine64 in Wine's library folder, not on PATH.
find_program(NCUBES_WINE64 wine64 PATHS /usr/lib/wine)

set(wine_environment WINEPREFIX=${NCUBES_WINDOWS_DIR}/wine-prefix WINEDEBUG=-all)
# What the tests meet under Wine (see the README's "Other platforms"): keys reach the window
# once it was clicked; the drawing area sits below and right of the requested place, where the
# frame Windows gives the window would be; freeglut's menus use its 8 x 13 font on Windows.
set(windows_e2e_environment ${wine_environment}
  NCUBES_E2E_PROGRAM=${NCUBES_WINDOWS_DIR}/ncubes/ncubes.exe
  NCUBES_E2E_LAUNCHER=${NCUBES_WINE64}
  NCUBES_E2E_FOCUS=click
  NCUBES_E2E_WINDOW_AT=54,73
  NCUBES_E2E_MENU_FONT=8x13)
# One Wine prefix is one Windows desktop, where one window at a time is the active one: the
# tests take turns.
# Wine names its X windows after the .exe (their WM_CLASS is Wine's, not the class the Linux
# program sets for its desktop entry), so the class test stays with the Linux runs.
set(linux_only ProgramWindow.CarriesTheClassItsDesktopEntryNames)
foreach(suite ProgramWindow SamePictures Dragging Resizing Keys QuitMenu ProgramAtRest)
  add_test(NAME windows.${suite} COMMAND e2e_tests --gtest_filter=${suite}.*:-${linux_only})
  set_tests_properties(windows.${suite} PROPERTIES ENVIRONMENT "${windows_e2e_environment}"
    LABELS windows RESOURCE_LOCK wine_desktop FIXTURES_REQUIRED wine)
endforeach()

# The teapot shows the same picture after a Shift-drag as the Linux build of it, which the
# toolkit_package test leaves in its work folder.
add_test(NAME windows.teapot COMMAND ${CMAKE_COMMAND} -DSNAPSHOT=$<TARGET_FILE:snapshot>
  -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/windows_teapot -DTITLE=teapot
  "-DSCRIPT=--drag shift 100,100 150,100"
  -DREFERENCE=${CMAKE_CURRENT_BINARY_DIR}/toolkit_package/build/teapot
  "-DPROGRAM=${NCUBES_WINE64} ${NCUBES_WINDOWS_DIR}/teapot/teapot.exe"
  -P ${CMAKE_CURRENT_SOURCE_DIR}/same_picture.cmake)
set_tests_properties(windows.teapot PROPERTIES ENVIRONMENT "${wine_environment}"
  LABELS windows RESOURCE_LOCK wine_desktop FIXTURES_REQUIRED "linux_teapot;wine")
set_tests_properties(toolkit_package PROPERTIES FIXTURES_SETUP linux_teapot)

# Wine's server outlives the last Windows program by a few seconds; the run ends with it.
get_filename_component(wine_dir ${NCUBES_WINE64} DIRECTORY)
add_test(NAME windows.wine_ends COMMAND ${wine_dir}/wineserver --wait)
set_tests_properties(windows.wine_ends PROPERTIES ENVIRONMENT "${wine_environment}"
  LABELS windows FIXTURES_CLEANUP wine)
