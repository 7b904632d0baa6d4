#!/usr/bin/env bash
# Holds docs/troubleshooting.md to what the program and the scripts print: each condition the
# page describes is met for real (no DISPLAY, a display that does not answer, an X server
# without GLX, indirect GLX, make run's script without a display, install-deps on a Fedora
# without apt-get or Xvfb), and every line of every
# `text` block of the page must be a line one of them printed. The display's name is the only
# part allowed to differ.
#
#     tests/troubleshooting.sh BUILD_DIR PAGE SOURCE_DIR
set -euo pipefail
build=$(realpath "$1")
page=$2
sources=$(realpath "$3")
work=$(mktemp -d "${TMPDIR:-/tmp}/troubleshooting.XXXXXX")
server='' holder=''
cleanup() {
  [[ -z $holder ]] || kill "$holder" 2>/dev/null
  [[ -n $server ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
printed=$work/printed

# The program by its name, as a user starts it: freeglut names it as argv[0] has it.
mkdir "$work/bin"
ln -s "$build/ncubes" "$work/bin/ncubes"
export PATH=$work/bin:$PATH

# Runs a command that must fail with status 1 within 30 s, and keeps what it printed.
expect_failure() {
  local status=0
  timeout 30 "$@" >>"$printed" 2>&1 </dev/null || status=$?
  if [[ $status -ne 1 ]]; then
    echo "troubleshooting: '$*' ended with status $status, not 1" >&2
    exit 1
  fi
}

# Holds the abstract socket of display $1 (bound, never listened on) while this shell runs, so
# that a server started with -displayfd, which takes no lock file and looks at abstract sockets
# alone, passes the number by, while clients trying it are refused and go on to the socket
# file. Sets holder to the holding process; none when the name is bound already (another root
# holds the number so).
hold_number() {
  holder=$(perl -MSocket -e '
    socket(my $s, AF_UNIX, SOCK_STREAM, 0) || exit;
    bind($s, pack_sockaddr_un("\0/tmp/.X11-unix/X$ARGV[0]")) || exit;
    defined(my $pid = fork()) || exit;
    if ($pid) { print "$pid\n"; exit }
    close STDOUT;
    sleep 1 while kill 0, $ARGV[1];' "$1" "$$")
}

# An Xvfb of its own, as the tests start theirs: on its socket file in this /tmp alone (no port,
# no abstract socket), on the first number with no lock file here and no other server on its
# abstract socket; each wait has a deadline.
start_server() {
  local number tries
  for ((number = 0; number < 1000; ++number)); do
    # (In /proc/net/unix a listening socket has the flags 00010000.)
    if [[ -e /tmp/.X$number-lock ]] ||
      awk -v name="@/tmp/.X11-unix/X$number" '$4 == "00010000" && $8 == name { found = 1 } END { exit !found }' /proc/net/unix; then
      continue
    fi
    [[ -z ${holder:-} ]] || kill "$holder"
    hold_number "$number"
    Xvfb ":$number" -nolisten tcp -nolisten local "$@" >/dev/null 2>&1 &
    server=$!
    for ((tries = 0; tries < 300; ++tries)); do  # up to 30 s
      [[ $(tr -d ' ' 2>/dev/null <"/tmp/.X$number-lock") == "$server" ]] &&
        DISPLAY=:$number xdotool getdisplaygeometry >/dev/null 2>&1 && display=:$number && return
      kill -0 "$server" 2>/dev/null || continue 2  # it lost the number to another server
      sleep 0.1
    done
    echo "troubleshooting: Xvfb $* did not accept clients on :$number in 30 s" >&2
    exit 1
  done
  echo "troubleshooting: Xvfb $* found no free display number" >&2
  exit 1
}

expect_failure env -u DISPLAY ncubes
# And by a path, as from the source tree: freeglut names it build/ncubes.
mkdir -p "$work/tree/build"
ln -s "$build/ncubes" "$work/tree/build/ncubes"
(cd "$work/tree" && expect_failure env -u DISPLAY build/ncubes)
# Nothing listens on TCP port 6999 of this machine but an X server of display 999, which the
# tests never start (their servers listen on no port).
expect_failure ncubes -display 127.0.0.1:999
start_server -extension GLX -screen 0 320x240x24
expect_failure env DISPLAY="$display" ncubes
kill "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true
start_server -screen 0 320x240x24
expect_failure env DISPLAY="$display" LIBGL_ALWAYS_INDIRECT=1 ncubes
kill "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true
server=
env -u DISPLAY "$sources/scripts/run-viewer" "$build" >>"$printed" 2>&1 </dev/null

# install-deps on a Fedora without apt-get, dpkg-query or Xvfb: this machine's programs as
# links, less those three, and Fedora's os-release.
mkdir "$work/fedora"
for dir in /usr/local/bin /usr/bin /usr/sbin; do
  cp -rsn "$dir/." "$work/fedora/" 2>/dev/null || true
done
rm -f "$work/fedora/apt-get" "$work/fedora/dpkg-query" "$work/fedora/Xvfb"
echo 'ID=fedora' >"$work/os-release"
expect_failure env PATH="$work/fedora" NCUBES_OS_RELEASE="$work/os-release" \
  "$sources/scripts/install-deps" run

# The display's name as freeglut and Xlib quote it, in the page and in what was printed.
canonical() {
  sed -E "s/display '[^']+'/display 'NAME'/g; s/display \"[^\"]+\"/display \"NAME\"/g"
}
quoted=$(awk '/^ *```text$/ { inside = 1; next } /^ *```/ { inside = 0 } inside' "$page")
if [[ -z $quoted ]]; then
  echo "troubleshooting: $page quotes no message in a \`text\` block" >&2
  exit 1
fi
seen=$(canonical <"$printed")
findings=0
while IFS= read -r line; do
  if ! grep -qxF -- "$(canonical <<<"$line")" <<<"$seen"; then
    echo "troubleshooting: $page quotes a message nothing printed: $line" >&2
    findings=$((findings + 1))
  fi
done <<<"$quoted"
if [[ $findings -gt 0 ]]; then
  echo "what the program and the scripts printed:" >&2
  cat "$printed" >&2
  exit 1
fi
echo "troubleshooting: every message $page quotes was printed"
