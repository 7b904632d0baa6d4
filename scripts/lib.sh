# shellcheck shell=bash
# What every script of scripts/ needs, sourced first thing (`. "$(dirname "$0")/lib.sh"`): the
# error and exit, root, the top of the tree, locks, stamps and the caches they keep, a guarded
# removal, apt's sources, a commit put into a folder, a reproducible zip, and what the checks in
# Debian roots share. It sets nothing else up: each script says `set -euo pipefail`.

script_name=${0##*/}
# The top of the tree: the folder above this file's.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)

fail() {
  echo "$script_name: $*" >&2
  exit 1
}

# needs_root WHY: stops unless the script runs as root, saying why it needs it.
needs_root() {
  [[ $(id -u) -eq 0 ]] || fail "needs root ($1): run it as root or with sudo"
}

# Root running git in a checkout that another user owns: git refuses the checkout as of dubious
# ownership. The checkout is marked safe for this script's git commands alone (the command line
# scope, which git's clones do not pass on to the upload-pack they start: clone_commit gives its
# own), never in a configuration file.
if [[ $(id -u) -eq 0 && $(stat -c %u "$top") -ne 0 ]]; then
  export GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=safe.directory GIT_CONFIG_VALUE_0=$top
fi

# lock FILE: holds FILE's lock until the script exits; a second run that asks for it waits for
# the first (an hour at most).
lock() {
  local file=$1 fd
  mkdir -p "$(dirname "$file")"
  exec {fd}>>"$file"
  if ! flock -n "$fd"; then
    echo "$script_name: waiting for the run that holds $file" >&2
    flock -w "${NCUBES_LOCK_WAIT:-3600}" "$fd" || fail "another run holds $file"
  fi
}

# stamp_hash INPUT...: one hash of the inputs: a file by its name and contents, any other word
# as it is.
stamp_hash() {
  local input
  for input in "$@"; do
    if [[ -f $input ]]; then
      printf 'file %s %s\n' "${input##*/}" "$(sha256sum <"$input" | cut -d' ' -f1)"
    else
      printf 'word %s\n' "$input"
    fi
  done | sha256sum | cut -d' ' -f1
}

# stamp_fresh STAMP INPUT...: whether STAMP holds the hash of these inputs (a cache made from
# them). stamp_write STAMP INPUT... writes it, the last step of making the cache.
stamp_fresh() {
  local stamp=$1
  shift
  [[ -f $stamp && $(<"$stamp") == "$(stamp_hash "$@")" ]]
}
stamp_write() {
  local stamp=$1
  shift
  stamp_hash "$@" >"$stamp"
}

# cache_to_make DIR INPUT...: for the folder DIR, a cache made from the inputs: takes its lock
# (DIR.lock) and says whether it is to be made, with status 1 when its stamp (DIR.stamp) holds
# the hash of these inputs; else it takes the stamp away, for stamp_write to write again once the
# cache is made, and gives DIR new and empty (make_folder).
cache_to_make() {
  local dir=$1
  shift
  lock "$dir.lock"
  ! stamp_fresh "$dir.stamp" "$@" || return 1
  if [[ -e $dir.stamp ]]; then
    echo "$script_name: $dir was made otherwise than this script now makes it: made anew"
    # One made before the scripts marked their folders: its stamp says they made it.
    [[ ! -d $dir ]] || touch "$dir/$made_marker"
  fi
  rm -f "$dir.stamp"
  # Called as a condition, where set -e does not stop a failure.
  make_folder "$dir" || fail "could not make $dir"
}

# Every folder a script makes to remove again carries this file; a removal refuses a folder
# without it.
made_marker=.ncubes-made

# not_made_here DIR: why DIR is not to be removed or run in (and status 0), or nothing (and
# status 1) when it is a folder the scripts made. Refused: /, the home folder, the checkout, a
# folder holding one of them, and any folder without the marker.
not_made_here() {
  local real home
  real=$(realpath -m -- "$1")
  home=$(realpath -m -- ~)
  if [[ $real == / ]]; then
    echo "it is /"
  elif [[ $home == "$real" || $home == "$real"/* ]]; then
    echo "it is the home folder or holds it"
  elif [[ $top == "$real" || $top == "$real"/* ]]; then
    echo "it is the checkout or holds it"
  elif [[ ! -f $real/$made_marker ]]; then
    echo "it has no $made_marker: no script here made it"
  else
    return 1
  fi
}

# made_here DIR VERB: stops, saying why, unless DIR is missing or a folder the scripts made, to
# VERB it ("remove", "run in").
made_here() {
  local why
  [[ ! -e $1 ]] || ! why=$(not_made_here "$1") || fail "will not $2 $1: $why"
}

# make_folder DIR: a new, empty folder DIR that remove_folder may remove again; what was there
# goes first, if the scripts made it.
make_folder() {
  remove_folder "$1"
  mkdir -p "$1"
  touch "$1/$made_marker"
}

# remove_folder DIR: removes DIR, which a script made (make_folder, scripts/debian-root), or
# refuses it, saying why and changing nothing. A missing DIR is removed already. Never crosses
# into another file system: a mount left below it stays, with what it holds.
# With NCUBES_DRY_RUN=1 it says what it would remove and removes nothing (for the tests of the
# refusals).
remove_folder() {
  [[ -e $1 ]] || return 0
  made_here "$1" remove
  if [[ ${NCUBES_DRY_RUN:-} == 1 ]]; then
    echo "$script_name: would remove $1"
    return 0
  fi
  rm -rf --one-file-system -- "$1"
}

# deb822_stanzas FILE...: the enabled stanzas of apt's .sources files, each file read on its
# own (a file without a blank line at its end does not run into the next), their comments left
# out, each stanza followed by a blank line.
deb822_stanzas() {
  local file
  for file in "$@"; do
    [[ -f $file ]] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
      {
        enabled = 1; out = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^[[:space:]]*#/) continue
          if (tolower($i) ~ /^enabled:[[:space:]]*no[[:space:]]*$/) enabled = 0
          out = out $i "\n"
        }
        if (enabled && out != "") printf "%s\n", out
      }' "$file"
  done
}

# deb_uris_for SUITE: the URIs of this machine's apt sources (one-line and deb822) that give
# SUITE's binary packages. NCUBES_APT_SOURCES names another folder than /etc/apt for the files.
deb_uris_for() {
  local apt=${NCUBES_APT_SOURCES:-/etc/apt}
  cat "$apt/sources.list" "$apt"/sources.list.d/*.list 2>/dev/null |
    awk -v suite="$1" '$1 == "deb" {
      for (i = 2; i < NF; ++i) if ($i !~ /^\[/ && $i ~ /:\/\//) { if ($(i + 1) == suite) print $i; break } }'
  deb822_stanzas "$apt"/sources.list.d/*.sources | awk -v suite="$1" 'BEGIN { RS = ""; FS = "\n" }
    {
      deb = found = 0; uri = ""
      for (i = 1; i <= NF; i++) {
        n = split($i, w, /[[:space:]]+/); key = tolower(w[1])
        if (key == "types:") for (j = 2; j <= n; j++) if (w[j] == "deb") deb = 1
        if (key == "uris:") uri = w[2]
        if (key == "suites:") for (j = 2; j <= n; j++) if (w[j] == suite) found = 1
      }
      if (deb && found && uri != "") print uri
    }'
}

# apt_mirror SUITE: the URI of the first of this machine's apt sources (one-line or deb822, as
# apt reads them) that gives SUITE's binary packages, or else of the one that gives this machine's
# own release in the same way (a Debian mirror serves every suite; SUITE-security from the
# security mirror). NCUBES_APT_SOURCES names another folder than /etc/apt to read them from.
apt_mirror() {
  local suite=$1 kind="" own
  [[ $suite != *-security ]] || kind=-security
  # shellcheck source=/dev/null  # the machine's own file, read for its release's name
  own=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  # shellcheck disable=SC2016  # the $(...) are apt's fields
  apt-get -o Dir::Etc="${NCUBES_APT_SOURCES:-/etc/apt}" indextargets \
    --format '$(RELEASE) $(REPO_URI)' 'Identifier: Packages' |
    awk -v suite="$suite" -v own="${own:+$own$kind}" '
      $1 == suite && first == "" { first = $2 }
      $1 == own && other == "" { other = $2 }
      END { if (first != "") print first; else if (other != "") print other }'
}

# root_tarball [--arch=ARCH] [--variant=VARIANT] SUITE [PACKAGE...]: prints the path of a
# tarball of a Debian root that mmdebstrap made: SUITE (bookworm, trixie) for ARCH (this
# machine's unless given), VARIANT (minbase unless given; extract for files alone, as a sysroot
# wants them) with the packages and what they depend on, and SUITE-updates and SUITE-security
# as a newcomer's machine has them, all from the mirror of this machine's own apt sources.
# Cached in $NCUBES_ROOT_CACHE (/var/cache/ncubes/roots unless set), named by what it is made
# of: the suite, the architecture, the variant, the sorted packages, the mirrors and
# mmdebstrap's version (an edit of our scripts rebuilds nothing); made anew when older than a
# week (the suite's updates move on). Made under a lock and written beside its name, then moved
# there whole: a half-made tarball never counts. What it says goes to stderr.
root_tarball() {
  local arch variant=minbase suite include mirror security key tarball start
  arch=$(dpkg --print-architecture)
  while [[ ${1:-} == --* ]]; do
    case $1 in
      --arch=*) arch=${1#*=} ;;
      --variant=*) variant=${1#*=} ;;
      *) fail "root_tarball: unknown option $1" ;;
    esac
    shift
  done
  suite=${1:?root_tarball: no suite}
  shift
  include=$(printf '%s\n' "$@" | sed '/^$/d' | sort -u | paste -sd, -)
  mirror=$(apt_mirror "$suite")
  [[ -n $mirror ]] || fail "no Debian mirror in this machine's apt sources"
  security=$(apt_mirror "$suite-security")
  command -v mmdebstrap >/dev/null || "$top/scripts/install-deps" debian-root >&2
  key=$(printf '%s\n' "$suite" "$arch" "$variant" "$include" "$mirror" "$security" \
    "$(mmdebstrap --version)" | sha256sum | cut -c1-16)
  tarball=${NCUBES_ROOT_CACHE:-/var/cache/ncubes/roots}/$suite-$arch-$variant-$key.tar
  lock "$tarball.lock"
  if [[ -f $tarball && -n $(find "$tarball" -mtime -7) ]]; then
    echo "$tarball"
    return 0
  fi
  echo "== mmdebstrap --variant=$variant --architectures=$arch $suite${include:+ --include=$include}" \
    "(mirror from this machine's apt sources)" >&2
  start=$SECONDS
  rm -f "$tarball.new"
  # --format=tar: the tarball's name does not say its format.
  mmdebstrap --quiet --format=tar --variant="$variant" --architectures="$arch" \
    ${include:+--include="$include"} "$suite" "$tarball.new" \
    "deb $mirror $suite main" "deb $mirror $suite-updates main" \
    ${security:+"deb $security $suite-security main"} >"$tarball.log" 2>&1 ||
    { tail -n 20 "$tarball.log" >&2; rm -f "$tarball.new"; fail "mmdebstrap $suite failed"; }
  rm -f "$tarball.log"
  mv "$tarball.new" "$tarball"
  echo "   made in $((SECONDS - start)) s, $(du -h "$tarball" | cut -f1): $tarball" >&2
  echo "$tarball"
}

# put_commit DIR: the files of the commit checked out (HEAD: what is not committed is not
# there) in the folder DIR, and a file VERSION that names its version where no git is there to
# say it, as the release's source tarball has it.
put_commit() {
  mkdir -p "$1"
  git -C "$top" archive HEAD | tar -x -C "$1"
  cmake -DSOURCE_DIR="$top" -P "$top/cmake/version.cmake" >"$1/VERSION"
}

# clone_commit DIR: a clone of the checkout in DIR (a new folder) with the commit checked out
# (HEAD) detached, its history there for the tools that ask git. It carries the marker, which
# its git leaves out of the tree, so that remove_folder takes it again.
clone_commit() {
  local commit
  commit=$(git -C "$top" rev-parse HEAD)
  git clone -q --no-local --no-checkout \
    --upload-pack="git -c safe.directory=$top/.git -c safe.directory=$top upload-pack" "$top" "$1"
  git -C "$1" checkout -q --detach "$commit"
  touch "$1/$made_marker"
  echo "/$made_marker" >>"$1/.git/info/exclude"
}

# zip_folder DIR ZIP: the folder DIR, under its own name, packed into ZIP the same, byte for
# byte, wherever it is made: the members in sorted order with the permissions they have, no
# owner or extra time fields, and all with one time, SOURCE_DATE_EPOCH when set, else the last
# commit's.
zip_folder() {
  local dir=$1 zip=$2 time=${SOURCE_DATE_EPOCH:-}
  [[ -n $time ]] || time=$(git -C "$top" log -1 --format=%ct 2>/dev/null) ||
    fail "no SOURCE_DATE_EPOCH and no git history to take the time from"
  find "$dir" -exec touch -h -d "@$time" {} +
  rm -f "$zip.new"
  # zip writes local times: in UTC they are the same everywhere.
  (cd "$dir/.." && find "${dir##*/}" -print | LC_ALL=C sort | TZ=UTC zip -q -X -9 -@ "$zip.new")
  mv "$zip.new" "$zip"
  echo "$zip"
}

# The checks in Debian roots (test-fresh, check-package-install, check-source-package,
# test-debian13) start with root_check. From then on, what they make (new_root, check_made) is
# removed when the check passes, and kept for a look when it fails or is stopped (Ctrl-C,
# TERM), each kept path named with the command that removes it.
check_paths=()
root_run=""  # the run in a root that in_root waits for
root_check() {
  trap root_check_exit EXIT
  trap 'root_check_stop 130' INT
  trap 'root_check_stop 143' TERM
}
root_check_stop() {
  [[ -z $root_run ]] || { kill -TERM "$root_run" 2>/dev/null; wait "$root_run" || true; }
  exit "$1"
}
root_check_exit() {
  local status=$? path how=failed
  [[ $status -ne 130 && $status -ne 143 ]] || how=stopped
  for path in "${check_paths[@]}"; do
    [[ -e $path ]] || continue
    if [[ $status -eq 0 ]]; then
      "$top/scripts/debian-root" remove "$path" || status=$?
    else
      echo "$script_name: $how; kept for a look: $path (sudo scripts/debian-root remove $path)" >&2
    fi
  done
  exit "$status"
}

# check_made PATH: PATH (a root, a clone) is the check's, to remove when it passes. A part of
# the check that passed may remove it before (scripts/debian-root remove).
check_made() { check_paths+=("$1"); }

# new_root NAME SUITE [PACKAGE...]: a fresh root of SUITE with the packages (scripts/debian-root
# make) in a new folder /var/tmp/ncubes-NAME.XXXXXX, whose path goes into $root.
new_root() {
  root=$(mktemp -d "/var/tmp/ncubes-$1.XXXXXX")
  touch "$root/$made_marker"
  check_made "$root"
  "$top/scripts/debian-root" make "$2" "$root" "${@:3}"
}

# in_root COMMAND...: runs COMMAND in the root $root (scripts/debian-root run) and gives its
# status; a stop of the check ends the run. In a subshell (a command substitution, a pipeline),
# where the check's traps are not set, it runs in the foreground, and a Ctrl-C reaches it there.
in_root() {
  if [[ $BASH_SUBSHELL -gt 0 ]]; then
    "$top/scripts/debian-root" run "$root" "$@"
    return
  fi
  local status=0
  "$top/scripts/debian-root" run "$root" "$@" &
  root_run=$!
  wait "$root_run" || status=$?
  root_run=""
  return "$status"
}
