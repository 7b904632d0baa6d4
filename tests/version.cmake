# The version cmake/version.cmake gives, played on a scratch git repository through the
# history of a project: a release gives the bare version, commits after it the release's version
# with their count and commit, a tag or a bumped version makes a release, and sources without
# git take their VERSION file, or else the project() line.
#
#   cmake -DVERSION_SCRIPT=cmake/version.cmake -DWORK_DIR=... -P version.cmake

include(${CMAKE_CURRENT_LIST_DIR}/script_checks.cmake)

set(repo ${WORK_DIR}/repo)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${repo})
# The user's own git configuration stays out of it.
set(ENV{GIT_CONFIG_GLOBAL} /dev/null)
set(ENV{GIT_CONFIG_NOSYSTEM} 1)
set(git git -C ${repo} -c user.name=test -c user.email=test@example.invalid)

function(project_line text)
  file(WRITE ${repo}/CMakeLists.txt "cmake_minimum_required(VERSION 3.16)\n${text}\n")
endfunction()
function(commit message)
  file(APPEND ${repo}/history.txt "${message}\n")
  run(${git} add -A)
  run(${git} commit -q -m "${message}")
  run(${git} rev-parse --short=7 HEAD)
  string(STRIP "${out}" head)
  set(head ${head} PARENT_SCOPE)
endfunction()
# A macro, so that its findings reach the end of the script.
macro(expect case sources wanted)
  run(${CMAKE_COMMAND} -DSOURCE_DIR=${sources} -P ${VERSION_SCRIPT})
  string(STRIP "${out}" said)
  if(NOT said STREQUAL "${wanted}")
    fail("${case}: the version is '${said}', not '${wanted}'")
  endif()
endmacro()

run(${git} init -q)
project_line("project(ncubes VERSION 1.2.3 DESCRIPTION \"first\" LANGUAGES CXX)")
commit("the release that sets 1.2.3")
expect("the commit that sets the version" ${repo} 1.2.3)
commit("a fix")
commit("another fix")
expect("two commits after the release" ${repo} 1.2.3+2.g${head})
set(after_release 1.2.3+2.g${head})

# The same sources without git, as a source tarball holds them: its VERSION file, or without one
# the project() line.
file(COPY ${repo}/CMakeLists.txt DESTINATION ${WORK_DIR}/tarball)
expect("sources without git or VERSION" ${WORK_DIR}/tarball 1.2.3)
file(WRITE ${WORK_DIR}/tarball/VERSION "${after_release}\n")
expect("sources without git, with VERSION" ${WORK_DIR}/tarball ${after_release})

run(${git} tag v1.2.3)
expect("the commit tagged v1.2.3" ${repo} 1.2.3)
project_line("project(ncubes VERSION 1.2.3 DESCRIPTION \"second\" LANGUAGES CXX)")
commit("the description changes, the version not")
expect("one commit after the tag" ${repo} 1.2.3+1.g${head})
project_line("project(ncubes VERSION 1.3.0 DESCRIPTION \"second\" LANGUAGES CXX)")
commit("the release that bumps to 1.3.0")
expect("the commit that bumps the version" ${repo} 1.3.0)
commit("a change after 1.3.0")
expect("one commit after the bump" ${repo} 1.3.0+1.g${head})

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
