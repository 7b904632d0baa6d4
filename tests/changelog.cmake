# The changelogs against the version the build sets: CHANGELOG.md opens with its Unreleased
# section, then the newest version, which is the project's; the Debian packages' changelog
# (dpkg-parsechangelog reads it) has one entry for each version of CHANGELOG.md, in the same
# order and on the same day, and nothing else.
#
#   cmake -DCHANGELOG=CHANGELOG.md -DDEBIAN_CHANGELOG=debian/changelog -DVERSION=...
#         -P changelog.cmake

set(failures "")
macro(fail text)
  string(APPEND failures "\n  ${text}")
endmacro()

# Keep a Changelog's headings: "## [Unreleased]", then "## [VERSION] - YYYY-MM-DD" each.
file(STRINGS ${CHANGELOG} headings REGEX "^## ")
list(POP_FRONT headings first)
if(NOT first STREQUAL "## [Unreleased]")
  fail("CHANGELOG.md's first section is '${first}', not '## [Unreleased]'")
endif()
set(releases "")
foreach(heading IN LISTS headings)
  if(heading MATCHES "^## \\[([0-9]+\\.[0-9]+\\.[0-9]+)\\] - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
    list(APPEND releases "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
  else()
    fail("CHANGELOG.md: '${heading}' is not '## [X.Y.Z] - YYYY-MM-DD'")
  endif()
endforeach()
set(newest "")
if(releases)
  list(GET releases 0 newest)
endif()
if(NOT releases)
  fail("CHANGELOG.md has no version after Unreleased")
elseif(NOT newest MATCHES "^${VERSION} ")
  fail("CHANGELOG.md's newest version is '${newest}'; the project's version is ${VERSION}")
endif()

# In each section the groups come in Keep a Changelog's order, each once, and each heading's
# name is a link: a definition "[NAME]: TARGET" below (scripts/check links resolves it).
set(order Added Changed Deprecated Removed Fixed Security)
file(STRINGS ${CHANGELOG} lines REGEX "^##")
set(section "")
set(last -1)
foreach(line IN LISTS lines)
  if(line MATCHES "^## \\[([^]]+)\\]")
    set(section ${CMAKE_MATCH_1})
    set(last -1)
  elseif(line MATCHES "^### (.*)$")
    list(FIND order "${CMAKE_MATCH_1}" at)
    if(at EQUAL -1)
      fail("CHANGELOG.md, ${section}: '${CMAKE_MATCH_1}' is none of ${order}")
    elseif(NOT at GREATER last)
      fail("CHANGELOG.md, ${section}: '${CMAKE_MATCH_1}' comes after a group that should follow it (${order})")
    endif()
    set(last ${at})
  endif()
endforeach()
file(STRINGS ${CHANGELOG} definitions REGEX "^\\[[^]]+\\]: ")
foreach(name Unreleased ${releases})
  string(REGEX REPLACE " .*" "" name "${name}")
  string(REPLACE "." "\\." pattern "${name}")
  if(NOT definitions MATCHES "(^|;)\\[${pattern}\\]: ")
    fail("CHANGELOG.md: the heading [${name}] has no link (no line '[${name}]: TARGET')")
  endif()
endforeach()

# The same versions and days in the Debian changelog, as dpkg reads it.
execute_process(COMMAND dpkg-parsechangelog -l ${DEBIAN_CHANGELOG} --all --format rfc822
  OUTPUT_VARIABLE entries ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  fail("dpkg-parsechangelog (status ${status}): ${errors}")
endif()
string(REGEX MATCHALL "\n(Version|Timestamp): [^\n]+" fields "\n${entries}")
set(debian_releases "")
foreach(field IN LISTS fields)
  if(field MATCHES "Version: ([^\n]+)")
    set(version ${CMAKE_MATCH_1})
  elseif(field MATCHES "Timestamp: ([0-9]+)")
    execute_process(COMMAND date -u -d @${CMAKE_MATCH_1} +%F OUTPUT_VARIABLE day
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(APPEND debian_releases "${version} ${day}")
  endif()
endforeach()
if(NOT debian_releases STREQUAL releases)
  fail("debian/changelog has (version, day) '${debian_releases}', CHANGELOG.md '${releases}'")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
