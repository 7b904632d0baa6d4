# The version that says which code a build holds. The project() line of CMakeLists.txt sets the
# release's version, X.Y.Z; the commit that set it (or the one tagged vX.Y.Z, when there is such
# a tag) is that release, and its builds carry X.Y.Z bare. A commit N commits after it carries
# X.Y.Z+N.gHASH (HASH: its first 7 hexadecimal digits), which Debian and pkg-config order after
# X.Y.Z and before the next release. Without a git checkout, as in the release's source tarball,
# the file VERSION at the top of the sources gives the version (scripts/release writes it there),
# or else the project() line does. Uncommitted changes are not named.
#
# Included after project(), it sets NCUBES_VERSION, NCUBES_VERSION_COMMITS (N, 0 at the
# release) and NCUBES_VERSION_FILE, a file of the build holding the version, rewritten only when
# it changes (for the rules that write the version into what they make), and configures again
# whenever the checkout's HEAD moves. As a script,
#
#     cmake -DSOURCE_DIR=... -P cmake/version.cmake
#
# prints the version of the sources in SOURCE_DIR.

# Sets out to the version of the sources in source_dir, whose project() line says base, and
# commits_out to the commits since the release (0 where that is unknown).
function(ncubes_version source_dir base out commits_out)
  set(version ${base})
  set(commits 0)
  find_program(NCUBES_GIT git)
  mark_as_advanced(NCUBES_GIT)
  if(EXISTS ${source_dir}/.git AND NCUBES_GIT)
    macro(git variable)
      execute_process(COMMAND ${NCUBES_GIT} -C ${source_dir} ${ARGN} OUTPUT_VARIABLE ${variable}
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_status)
      if(NOT git_status EQUAL 0)
        set(${variable} "")
      endif()
    endmacro()
    git(head rev-parse --short=7 HEAD)
    git(release rev-list -n 1 refs/tags/v${base} --)
    if(release STREQUAL "")
      # The last commit that changed how often the line names this version: the one that set it.
      git(release log -1 --format=%H "-Sproject(ncubes VERSION ${base} " -- CMakeLists.txt)
    endif()
    if(head STREQUAL "")
      # A checkout git cannot read (another user's, say): its commit is not known.
      message(WARNING "git cannot read the checkout in ${source_dir}: the version is ${base}+unknown")
      set(version ${base}+unknown)
    elseif(release STREQUAL "")
      # A shallow clone that ends after the release: the commits since it are not known.
      set(version ${base}+g${head})
    else()
      git(commits rev-list --count ${release}..HEAD)
      if(commits GREATER 0)
        set(version ${base}+${commits}.g${head})
      endif()
    endif()
    # A new commit, a checkout or a rebase moves HEAD and writes its log.
    git(git_dir rev-parse --absolute-git-dir)
    if(EXISTS ${git_dir}/logs/HEAD)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/logs/HEAD)
    endif()
  elseif(EXISTS ${source_dir}/VERSION)
    file(STRINGS ${source_dir}/VERSION version LIMIT_COUNT 1)
    if(version MATCHES "\\+([0-9]+)\\.g")
      set(commits ${CMAKE_MATCH_1})
    endif()
  endif()
  set(${out} ${version} PARENT_SCOPE)
  set(${commits_out} ${commits} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  file(STRINGS ${SOURCE_DIR}/CMakeLists.txt line REGEX "^project\\(ncubes VERSION ")
  string(REGEX MATCH "VERSION ([0-9]+\\.[0-9]+\\.[0-9]+)" _ "${line}")
  ncubes_version(${SOURCE_DIR} ${CMAKE_MATCH_1} version commits)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${version})
else()
  ncubes_version(${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} NCUBES_VERSION NCUBES_VERSION_COMMITS)
  message(STATUS "ncubes ${NCUBES_VERSION}")
  set(NCUBES_VERSION_FILE ${PROJECT_BINARY_DIR}/ncubes-version.txt)
  set(written "")
  if(EXISTS ${NCUBES_VERSION_FILE})
    file(READ ${NCUBES_VERSION_FILE} written)
  endif()
  if(NOT written STREQUAL "${NCUBES_VERSION}\n")
    file(WRITE ${NCUBES_VERSION_FILE} "${NCUBES_VERSION}\n")
  endif()
endif()
