# shellcheck shell=bash
# What the cases of tests/fresh share, sourced first thing: the failure, commands run with
# their output kept, and two checks autopkgtest does not make: a case that passed but left a
# process running fails, and one that failed leaves its build logs in its artefacts.
set -euo pipefail
case_name=${0##*/}
fail() {
  echo "$case_name: $*" >&2
  exit 1
}

# The testbed's processes before the case: autopkgtest's own. Any other left at the end is the
# case's.
before=" $(cd /proc && echo [0-9]*) "
case_end() {
  local status=$? pid cmdline left=()
  for pid in /proc/[0-9]*; do
    pid=${pid#/proc/}
    [[ $before == *" $pid "* || $pid == "$$" ]] && continue
    # One that has ended but not been waited for (a zombie) has no command line.
    cmdline=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) && [[ -n $cmdline ]] && left+=("$pid $cmdline")
  done
  if [[ ${#left[@]} -gt 0 && $status -eq 0 ]]; then
    echo "$case_name: processes left running:" >&2
    printf '  %s\n' "${left[@]}" >&2
    status=1
  fi
  if [[ $status -ne 0 && -n ${AUTOPKGTEST_ARTIFACTS:-} ]]; then
    find . -path '*/CMakeFiles/CMake*.log' -o -path '*/Testing/Temporary/LastTest*.log' |
      while read -r log; do mkdir -p "$AUTOPKGTEST_ARTIFACTS/${log%/*}" && cp "$log" "$AUTOPKGTEST_ARTIFACTS/$log"; done
  fi
  exit "$status"
}
trap case_end EXIT

# try COMMANDS: runs the shell commands, their output in $out and their status in $status.
try() {
  status=0
  out=$(sh -c "$1" 2>&1) || status=$?
}

# must COMMANDS WHY: as try, failing with WHY (and the end of the output) when they fail.
must() {
  try "$1"
  [[ $status -eq 0 ]] || { printf '%s\n' "$out" | tail -n 30 >&2; fail "$2"; }
}

# expect_output TEXT WHY: fails with WHY unless $out holds TEXT; line breaks and runs of spaces
# count as one space (CMake wraps its messages).
expect_output() {
  local squeezed
  squeezed=$(tr -s ' \n' '  ' <<<"$out")
  [[ $squeezed == *"$1"* ]] || { printf '%s\n' "$out" | tail -n 30 >&2; fail "$2"; }
}
