#!/usr/bin/env bash
# scripts/install-deps on systems other than this one: each case gives it an os-release, a PATH
# with this machine's programs but without apt-get, dpkg-query and icotool (the one program of
# the pictures set it then lacks), and the stand-ins the case adds, and checks its status and
# what it says. Stand-ins for apt-get and dpkg-query record what they were asked and install
# nothing; beside them Debian's own dpkg-checkbuilddeps reads the case's dpkg status file, which
# holds what the case says is installed.
#
#     tests/install_deps_elsewhere.sh SOURCE_DIR
set -euo pipefail
source_dir=${1:?usage: $0 SOURCE_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# This machine's programs as links (one cp for each folder), less the three.
mkdir -p "$work/machine"
for dir in /usr/local/bin /usr/bin /usr/sbin; do
  cp -rsn "$dir/." "$work/machine/" 2>/dev/null || true
done
rm -f "$work/machine/apt-get" "$work/machine/dpkg-query" "$work/machine/icotool"

# A stand-in program NAME in the case's folder that runs the shell code $2.
stand_in() {
  printf '#!/bin/sh\n%s\n' "$2" >"$case_dir/$1"
  chmod +x "$case_dir/$1"
}

failures=0
# check_case NAME OS_RELEASE STAND_INS STATUS TEXT [SET [INSTALLED]]: OS_RELEASE is the file's
# text ("none" for no file), STAND_INS the programs the case adds (icotool, apt, darwin), STATUS
# the exit status wanted and TEXT what its output must hold ("-": nothing at all, and nothing
# asked of apt-get), for the set SET (pictures); INSTALLED is the dpkg status file's text.
check_case() {
  local name=$1 os_release=$2 stand_ins=$3 want_status=$4 want_text=$5 set=${6:-pictures}
  local status=0 out
  case_dir=$work/$name
  mkdir -p "$case_dir/dpkg"
  printf '%s' "${7:-}" >"$case_dir/dpkg/status"
  [[ $os_release == none ]] || printf '%s\n' "$os_release" >"$case_dir/os-release"
  [[ $stand_ins != *icotool* ]] || stand_in icotool 'exit 0'
  if [[ $stand_ins == *apt* ]]; then
    stand_in apt-get "[ \"\$1\" = --version ] || echo \"apt-get \$*\" >>'$case_dir/asked'"
    # The stand-in's own $1, kept for it by the single quotes.
    # shellcheck disable=SC2016
    stand_in dpkg-query '[ "$1" = --version ]'
    stand_in sudo 'exec "$@"'
    stand_in dpkg-checkbuilddeps "exec /usr/bin/dpkg-checkbuilddeps --admindir='$case_dir/dpkg' \"\$@\""
  fi
  [[ $stand_ins != *darwin* ]] || stand_in uname 'echo Darwin'
  out=$(env PATH="$case_dir:$work/machine" NCUBES_OS_RELEASE="$case_dir/os-release" \
    "$source_dir/scripts/install-deps" "$set" 2>&1) || status=$?
  [[ ! -f $case_dir/asked ]] || out+=$'\n'$(cat "$case_dir/asked")
  if [[ $status -ne $want_status || ($want_text == - && -n $out) ||
        ($want_text != - && $out != *"$want_text"*) ]]; then
    echo "FAIL $name: status $status (want $want_status), output lacks '$want_text':"
    printf '%s\n' "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

untested="that is probably (not tested here):"
check_case fedora $'NAME="Fedora Linux"\nID=fedora\nVERSION_ID=40' "" 1 \
  "icotool (Debian's icoutils)
install-deps: with this system's dnf $untested
  sudo dnf install icoutils"
check_case rocky $'ID="rocky"\nID_LIKE="rhel centos fedora"' "" 1 "sudo dnf install icoutils"
check_case arch 'ID=arch' "" 1 "sudo pacman -S --needed icoutils"
check_case opensuse $'ID="opensuse-tumbleweed"\nID_LIKE="opensuse suse"' "" 1 \
  "sudo zypper install icoutils"
check_case macos none darwin 1 "brew install icoutils"
check_case unknown 'ID=gentoo' "" 1 "install it by hand: icoutils"
check_case fedora-all-there 'ID=fedora' icotool 0 "checked what 'pictures' needs: all there"
# A set whose targets fetch Debian's own packages says so, and what it could not check.
check_case fedora-windows 'ID=fedora' icotool 1 \
  "'windows' needs Debian's apt (its make targets fetch Debian's own packages); without it these cannot be checked: g++-mingw-w64-x86-64-posix wine64 zip unzip" windows
# Debian without apt-get: Debian's own names, from its own apt.
check_case debian-without-apt 'ID=debian' "" 1 "with Debian's apt that is:
  sudo apt-get install icoutils"
# Debian's derivatives keep apt: the stand-in apt-get is asked for the set.
check_case ubuntu $'ID=ubuntu\nID_LIKE=debian' apt 0 "apt-get -o DPkg::Lock::Timeout=900 satisfy -y -qq g++,cmake,make,"
check_case raspberry-pi-os $'ID=raspbian\nID_LIKE=debian' apt 0 "installing g++ cmake make"
# Debian with all of web-test installed but npm: another vendor's nodejs that provides npm
# satisfies the set, Debian's own nodejs does not.
installed=$(for package in $("$source_dir/scripts/install-deps" --list web-test); do
  [[ $package == npm ]] ||
    printf 'Package: %s\nStatus: install ok installed\nVersion: 1\nArchitecture: all\n\n' "$package"
done)$'\n\n'
check_case nodejs-provides-npm 'ID=debian' apt 0 - web-test "${installed}Package: nodejs
Status: install ok installed
Version: 20
Architecture: all
Provides: npm
"
check_case nodejs-without-npm 'ID=debian' apt 0 "installing npm
apt-get -o DPkg::Lock::Timeout=900 update -qq
apt-get -o DPkg::Lock::Timeout=900 satisfy -y -qq npm" web-test "$installed"
# A system of another kind that has apt-get and dpkg-query all the same checks, as elsewhere.
check_case fedora-with-dpkg 'ID=fedora' apt 1 "sudo dnf install icoutils"

[[ $failures -eq 0 ]] || { echo "$failures cases failed"; exit 1; }
