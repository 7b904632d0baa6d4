# The web build that `make web` makes in NCUBES_WEB_DIR, played in headless browsers with real
# input events (tests/web/test-web.mjs): one test web.CHECK.BROWSER for each check and browser.
# Labelled "web"; `make test` leaves them out, `make test-web` builds the page and runs them.
set(NCUBES_WEB_DIR ${PROJECT_SOURCE_DIR}/build-web CACHE PATH
    "Where make web builds the page (ncubes.html)")
find_program(NCUBES_NODE node)
find_program(NCUBES_NPM npm)

# The driver's npm packages, at the versions tests/web/package-lock.json pins, installed in the
# build tree by `npm ci` (the target ncubes_web_driver), never in the sources.
set(web_driver ${CMAKE_CURRENT_BINARY_DIR}/web-driver)
configure_file(web/package.json ${web_driver}/package.json COPYONLY)
configure_file(web/package-lock.json ${web_driver}/package-lock.json COPYONLY)
add_custom_command(OUTPUT ${web_driver}/node_modules/.package-lock.json
  COMMAND ${NCUBES_NPM} ci --no-audit --no-fund --loglevel=error
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/package-lock.json
  WORKING_DIRECTORY ${web_driver}
  COMMENT "npm ci: the web tests' driver (puppeteer-core)")
add_custom_target(ncubes_web_driver DEPENDS ${web_driver}/node_modules/.package-lock.json)

foreach(browser chromium firefox)
  foreach(check pictures ignored-key menu end touch taken-back context input-sequences
      long-press keys-left layout fill fullscreen pixel-ratio touch-keys hosted axe)
    add_test(NAME web.${check}.${browser} COMMAND ${NCUBES_NODE}
      ${CMAKE_CURRENT_SOURCE_DIR}/web/test-web.mjs --browser ${browser} --check ${check}
      --page ${NCUBES_WEB_DIR}/ncubes.html --driver ${web_driver}
      --picture-diff $<TARGET_FILE:ncubes_picture_diff>
      --out ${CMAKE_CURRENT_BINARY_DIR}/web-pictures/${browser}/${check})
    set_tests_properties(web.${check}.${browser} PROPERTIES LABELS web TIMEOUT 600)
  endforeach()
endforeach()
