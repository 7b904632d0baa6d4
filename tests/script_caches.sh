#!/usr/bin/env bash
# The caches the scripts keep are made again when an input changes, and two runs at once wait
# for each other:
#
#     tests/script_caches.sh SOURCE_DIR stamps     a small cache kept as the scripts keep theirs
#                                                  (lib.sh's lock and stamp): an input file, a
#                                                  flag; two runs at once
#     tests/script_caches.sh SOURCE_DIR configure  the Makefile configures a tree again when its
#                                                  flags change (CI=true's -DNCUBES_WERROR=ON)
#     tests/script_caches.sh SOURCE_DIR wine       scripts/wine-prefix makes its prefix again
#                                                  when the script changes, and keeps it else
#     tests/script_caches.sh SOURCE_DIR tarballs   lib.sh's root_tarball: one tarball per suite,
#                                                  package set (in any order) and mmdebstrap
#                                                  version, none for an edit of the scripts, and
#                                                  a half-made one never counts
# wait_for's conditions and the helpers' scripts are evaluated later, by them: single quotes.
# shellcheck disable=SC2016
set -euo pipefail
source_dir=$(cd "${1:?usage: $0 SOURCE_DIR stamps|configure|wine|tarballs}" && pwd -P)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# Waits up to 20 s for the shell condition $1.
wait_for() {
  local tries
  for ((tries = 0; tries < 400; ++tries)); do
    eval "$1" && return 0
    sleep 0.05
  done
  return 1
}

stamps() {
  # The cache: its input file and a flag make it, as a package list and a suite make the
  # sysroot; it notes each making in made.log, and waits for the file go when asked to.
  cat >"$scratch/cache" <<EOF
#!/usr/bin/env bash
set -euo pipefail
. "$source_dir/scripts/lib.sh"
lock "$scratch/cache.lock"
inputs=("$scratch/input" "\$1")
stamp_fresh "$scratch/cache.stamp" "\${inputs[@]}" && { echo kept; exit 0; }
echo made >>"$scratch/made.log"
: >"$scratch/making"
while [[ -n \${WAIT:-} && ! -e $scratch/go ]]; do sleep 0.05; done
stamp_write "$scratch/cache.stamp" "\${inputs[@]}"
echo made
EOF
  chmod +x "$scratch/cache"
  echo one >"$scratch/input"
  local step said
  while read -r step want; do
    case $step in
      change-input) echo two >"$scratch/input"; continue ;;
      touch-input) touch "$scratch/input"; continue ;;
    esac
    said=$("$scratch/cache" "$step")
    [[ $said == "$want" ]] || fail "flag $step: the cache was $said, not $want"
    echo "flag $step: $said"
  done <<'EOF'
-DFLAG=ON made
-DFLAG=ON kept
touch-input
-DFLAG=ON kept
change-input
-DFLAG=ON made
-DFLAG=OFF made
-DFLAG=OFF kept
EOF
  # Two at once: the second waits for the first and then finds the cache made.
  rm -f "$scratch/cache.stamp" "$scratch/made.log" "$scratch/making"
  WAIT=1 "$scratch/cache" -DFLAG=ON >"$scratch/first.log" 2>&1 &
  local first=$!
  wait_for '[[ -e $scratch/making ]]' || fail "the first run did not start making the cache"
  "$scratch/cache" -DFLAG=ON >"$scratch/second.log" 2>&1 &
  local second=$!
  wait_for 'grep -q "waiting for the run that holds" "$scratch/second.log"' ||
    fail "the second run did not wait: $(cat "$scratch/second.log")"
  : >"$scratch/go"
  wait "$first" || fail "the first run failed"
  wait "$second" || fail "the second run failed"
  [[ $(cat "$scratch/made.log") == made && $(tail -n 1 "$scratch/second.log") == kept ]] ||
    fail "two runs at once: made $(wc -l <"$scratch/made.log") times, the second said $(cat "$scratch/second.log")"
  echo "two runs at once: the second waited and kept what the first made"
}

configure() {
  local build=$scratch/build out
  # Configures with the flags of CI (or not), saying whether make configured.
  configured() {
    out=$(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C "$source_dir" --no-print-directory BUILD_DIR="$build" CI="$1" "$build/CMakeCache.txt" 2>&1) ||
      { echo "$out"; return 2; }
    grep -q 'cmake -S' <<<"$out" && echo configured || echo kept
  }
  local ci want said werror
  while read -r ci want werror; do
    said=$(configured "$ci")
    [[ $said == "$want" ]] || fail "CI=$ci: the tree was $said, not $want"
    grep -qx "NCUBES_WERROR:BOOL=$werror" "$build/CMakeCache.txt" ||
      fail "CI=$ci: NCUBES_WERROR is not $werror: $(grep NCUBES_WERROR "$build/CMakeCache.txt")"
    echo "CI=${ci:-unset}: $said, NCUBES_WERROR=$werror"
  done <<'EOF'
false configured OFF
false kept OFF
true configured ON
true kept ON
false configured OFF
EOF
}

wine() {
  # A copy of the scripts, so that the script can change.
  cp -r "$source_dir/scripts" "$scratch/scripts"
  mkdir -p "$scratch/cmake" && cp "$source_dir/cmake/version.cmake" "$scratch/cmake/"
  local prefix=$scratch/prefix step said
  while read -r step want; do
    if [[ $step == change-script ]]; then
      echo "# changed" >>"$scratch/scripts/wine-prefix"
      continue
    fi
    said=$("$scratch/scripts/wine-prefix" "$prefix" 2>&1)
    [[ $said == *"making a Wine prefix"* ]] && said=made || said=kept
    [[ $said == "$want" ]] || fail "the prefix was $said, not $want"
    [[ -f $prefix/system.reg ]] || fail "no prefix in $prefix"
    echo "wine-prefix: $said"
  done <<'EOF'
run made
run kept
change-script
run made
run kept
EOF
}

tarballs() {
  # A copy of the scripts, so that they can change; an mmdebstrap that notes each tarball it
  # makes, says the version in $scratch/version, and fails half-way when $scratch/break is there.
  cp -r "$source_dir/scripts" "$scratch/scripts"
  mkdir -p "$scratch/bin" "$scratch/apt/sources.list.d"
  printf 'deb http://mirror.example/debian %s main\n' bookworm trixie >"$scratch/apt/sources.list"
  cat >"$scratch/bin/mmdebstrap" <<EOF
#!/bin/sh
[ "\$1" = --version ] && { cat "$scratch/version"; exit; }
for a; do case \$a in *.tar.new) out=\$a ;; esac; done
echo half >"\$out"
[ -e "$scratch/break" ] && exit 1
echo made >>"$scratch/made.log"
echo whole >"\$out"
EOF
  chmod +x "$scratch/bin/mmdebstrap"
  echo 'mmdebstrap 1.0' >"$scratch/version"
  local step packages said tarball
  while read -r step want packages; do
    case $step in
      edit-script) echo "# changed" >>"$scratch/scripts/lib.sh"; continue ;;
      new-version) echo 'mmdebstrap 2.0' >"$scratch/version"; continue ;;
      break) : >"$scratch/break"; continue ;;
      mend) rm "$scratch/break"; continue ;;
    esac
    : >"$scratch/made.log"
    # shellcheck disable=SC2086  # the packages, one word each
    tarball=$(PATH=$scratch/bin:$PATH NCUBES_ROOT_CACHE=$scratch/cache NCUBES_APT_SOURCES=$scratch/apt \
      bash -c '. "$1/lib.sh"; root_tarball "${@:2}"' _ "$scratch/scripts" "$step" $packages 2>/dev/null) ||
      tarball=failed
    if [[ $tarball == failed ]]; then
      said=failed
    elif [[ -s $scratch/made.log ]]; then
      said=made
    else
      said=kept
    fi
    [[ $said == "$want" ]] || fail "$step $packages: the tarball was $said, not $want"
    [[ $said == failed || $(cat "$tarball") == whole ]] || fail "$step $packages: $tarball is not whole"
    echo "$step $packages: $said${tarball:+ (${tarball##*/})}"
  done <<'EOF'
bookworm made git make
bookworm kept make git
bookworm made git make ca-certificates
trixie made git make
edit-script
bookworm kept git make
new-version
bookworm made git make
break
bookworm failed xvfb
bookworm failed xvfb
mend
bookworm made xvfb
EOF
}

case ${2:-} in
  stamps | configure | wine | tarballs) "$2" ;;
  *) echo "usage: $0 SOURCE_DIR stamps|configure|wine|tarballs" >&2; exit 2 ;;
esac
[[ $failures -eq 0 ]] || { echo "$failures failures"; exit 1; }
