# shellcheck shell=bash
# What every script of scripts/ needs, sourced first thing (`. "$(dirname "$0")/lib.sh"`): the
# error and exit, root, the top of the tree, locks, stamps and the caches they keep, a guarded
# removal, apt's mirror, Debian root tarballs, a commit put into a folder, a case of tests/fresh
# run by autopkgtest, and a reproducible zip. It sets nothing else up: each script says
# `set -euo pipefail`.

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
# own), never in a configuration file; what the caller set so stays, with this added after it.
if [[ $(id -u) -eq 0 && $(stat -c %u "$top") -ne 0 ]]; then
  git_config=${GIT_CONFIG_COUNT:-0}
  export GIT_CONFIG_COUNT=$((git_config + 1)) "GIT_CONFIG_KEY_$git_config=safe.directory" \
    "GIT_CONFIG_VALUE_$git_config=$top"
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

# cache_kept DIR INPUT...: for the folder DIR, a cache made from the inputs: takes its lock
# (DIR.lock) and says whether it is kept, status 0, when its stamp (DIR.stamp) holds the hash of
# these inputs; else (status 1) it takes the stamp away, for stamp_write to write again once the
# cache is made, and gives DIR new and empty (make_folder).
cache_kept() {
  local dir=$1
  shift
  lock "$dir.lock"
  ! stamp_fresh "$dir.stamp" "$@" || return 0
  if [[ -e $dir.stamp ]]; then
    echo "$script_name: $dir was made otherwise than this script now makes it: made anew"
    # One made before the scripts marked their folders: its stamp says they made it.
    [[ ! -d $dir ]] || touch "$dir/$made_marker"
  fi
  rm -f "$dir.stamp"
  # Called as a condition, where set -e does not stop a failure.
  make_folder "$dir" || fail "could not make $dir"
  return 1
}

# Every folder a script makes to remove again carries this file; a removal refuses a folder
# without it.
made_marker=.ncubes-made

# ours DIR: whether DIR is a folder the scripts made (status 0); else (status 1) it says why it
# is not to be removed or run in. Refused: /, the home folder, the checkout, a folder holding
# one of them, and any folder without the marker.
ours() {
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
    return 0
  fi
  return 1
}

# made_here DIR VERB: stops, saying why, unless DIR is missing or a folder the scripts made, to
# VERB it ("remove", "run in").
made_here() {
  local why
  [[ ! -e $1 ]] || why=$(ours "$1") || fail "will not $2 $1: $why"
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
  apt-get -o Dir::Etc="${NCUBES_APT_SOURCES:-/etc/apt}" --no-release-info indextargets \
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

# fresh_case CASE TARBALL [AUTOPKGTEST_OPTION...]: runs tests/fresh/CASE with autopkgtest in a
# fresh testbed that autopkgtest-virt-unshare unpacks from TARBALL (root_tarball), on a clean
# clone of HEAD, in a new folder /var/tmp/ncubes-CASE.XXXXXX (the clone, autopkgtest's log and
# output). It goes when the case passes; else it stays for a look, named with the command that
# removes it. The options go to autopkgtest (--shell-fail: a shell in the testbed of a failure).
fresh_case() {
  local name=$1 tarball=$2 work status=0
  shift 2
  work=$(mktemp -d "/var/tmp/ncubes-$name.XXXXXX")
  touch "$work/$made_marker"
  clone_commit "$work/tree"
  # A built tree to autopkgtest (it has debian/files): run as it is, nothing built first.
  : >"$work/tree/debian/files"
  echo /debian/files >>"$work/tree/.git/info/exclude"
  echo "== $name: autopkgtest on ${tarball##*/}, in $work"
  "$top/scripts/with-subids" autopkgtest --override-control="$work/tree/tests/fresh/control" \
    --test-name="$name" --output-dir="$work/out" "$@" "$work/tree" \
    -- unshare --tarball "$tarball" 2>&1 | tee "$work/autopkgtest.log" || status=$?
  if [[ $status -ne 0 ]]; then
    echo "$script_name: $name failed (autopkgtest status $status); kept for a look: $work" \
      "(sudo scripts/debian-root remove $work)" >&2
    return 1
  fi
  remove_folder "$work"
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
