# Builds the source package (debian/) with dpkg-buildpackage twice, from copies of the sources
# in folders of different names, and checks that:
#   - the two builds give the same .deb bytes;
#   - ncubes and libviewer-dev hold the same files, with the same Depends, fields and maintainer
#     scripts, as the packages `make package` made with CPack (CPACK_DIR, the debian_packages
#     test's);
#   - lintian finds nothing in the source package and the binary packages, down to its
#     informational and pedantic tags, but what debian/ overrides with its reasons.
# The builds leave the tests out (the nocheck profile): this tree runs them itself.
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DCPACK_DIR=... -DVERSION=... -DCPACK_VERSION=...
#         -P source_package.cmake
#
# VERSION is the changelog's, which the source package carries; CPACK_VERSION the one of
# make package's packages, which past a release names the commits since it too (X.Y.Z+N.gHASH):
# the one field the two may differ in.

include(${CMAKE_CURRENT_LIST_DIR}/script_checks.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
run(dpkg --print-architecture)
string(STRIP "${out}" architecture)

# The files git knows of, committed or not, as a clean checkout of this tree would have them;
# outside a checkout (unpacked sources), all but the build folders.
function(copy_sources to)
  file(MAKE_DIRECTORY ${to})
  # No semicolons in the script: CMake would split the command there.
  run(bash -c "set -o pipefail
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1
    then
      git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f
        do
          [[ ! -e $f ]] || printf '%s\\0' \"$f\"
        done |
        tar -c --null -T -
    else
      tar -c --exclude='./build*' --exclude=./dist .
    fi | tar -x -C '${to}'"
    WORKING_DIRECTORY ${SOURCE_DIR})
endfunction()

# One build: the source package and the binary packages with FULL, else the binary packages.
set(builds ${WORK_DIR}/a ${WORK_DIR}/second-build-in-a-longer-folder/b)
set(umasks 022 002)
foreach(index 0 1)
  list(GET builds ${index} build)
  list(GET umasks ${index} umask)
  copy_sources(${build}/ncubes-${VERSION})
  set(what "")
  if(index EQUAL 1)
    set(what -b)
  endif()
  execute_process(COMMAND sh -c "umask ${umask} && exec dpkg-buildpackage -us -uc -Pnocheck ${what}"
    WORKING_DIRECTORY ${build}/ncubes-${VERSION}
    RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  file(WRITE ${build}/build.log "${log}")
  if(NOT status EQUAL 0)
    string(LENGTH "${log}" length)
    math(EXPR from "${length} - 3000")
    if(from LESS 0)
      set(from 0)
    endif()
    string(SUBSTRING "${log}" ${from} -1 tail)
    message(FATAL_ERROR "dpkg-buildpackage in ${build} failed (${status}):\n${tail}")
  endif()
endforeach()
list(GET builds 0 first)
list(GET builds 1 second)

# Every package of the two builds, the debugging symbols' too, byte for byte.
file(GLOB made RELATIVE ${first} ${first}/*.deb)
if(NOT made)
  fail("the first build made no .deb")
endif()
foreach(deb IN LISTS made)
  execute_process(COMMAND cmp ${first}/${deb} ${second}/${deb} RESULT_VARIABLE status
    OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    fail("${deb} differs between the two builds of the source package (or one lacks it)")
  endif()
endforeach()

foreach(name ncubes libviewer-dev)
  set(deb ${name}_${VERSION}_${architecture}.deb)
  set(cpack_deb ${name}_${CPACK_VERSION}_${architecture}.deb)
  foreach(made ${first}/${deb} ${CPACK_DIR}/${cpack_deb})
    if(NOT EXISTS ${made})
      fail("no ${made}")
    endif()
  endforeach()
  if(failures)
    continue()
  endif()

  # What each build holds, as lists to compare: the files with their modes, the control fields,
  # the members of the control archive (the maintainer scripts).
  foreach(source first CPACK_DIR)
    set(made ${first}/${deb})
    if(source STREQUAL "CPACK_DIR")
      set(made ${CPACK_DIR}/${cpack_deb})
    endif()
    # The archives' own top folder, which CPack leaves out, is no file of the package.
    run(sh -c "dpkg-deb --fsys-tarfile '${made}' | tar -tv | awk '$6 != \"./\" { print $1, $2, $6 }' | sort -k3")
    set(${source}_files "${out}")
    set(fields "")
    foreach(field Package Architecture Section Priority Maintainer Depends Recommends
        Suggests Pre-Depends Conflicts Breaks Provides Replaces Description)
      run(dpkg-deb --field ${made} ${field})
      string(APPEND fields "${field}: ${out}")
    endforeach()
    set(${source}_fields "${fields}")
    run(sh -c "dpkg-deb --ctrl-tarfile '${made}' | tar -t | grep -vx './' | sort")
    set(${source}_control "${out}")
  endforeach()
  foreach(what files fields control)
    if(NOT first_${what} STREQUAL CPACK_DIR_${what})
      fail("${name}: the source package's ${what} differ from make package's:\n--- dpkg-buildpackage\n${first_${what}}--- CPack\n${CPACK_DIR_${what}}")
    endif()
  endforeach()
endforeach()

lintian_clean("the source package and its packages"
  ${first}/ncubes_${VERSION}_${architecture}.changes)

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
