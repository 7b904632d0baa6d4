#!/bin/bash
# X servers in roots side by side, as the checks in fresh Debian roots make them: each root a
# mount namespace with an empty /tmp of its own, all of them in one network namespace (one made
# for this test, so that no other server of the machine takes part). Each server must be
# reached by its own root's clients alone, on the same display numbers in every root:
#   - root a holds a bare server and a Wayland session (Weston's Xwayland), root b two bare
#     servers, each display's root window marked with its root's name: on each of its
#     displays a root's clients find its own mark;
#   - a root with no server reaches none of them;
#   - root d runs the packages' test (debian/tests/show-and-quit) meanwhile, on a display number
#     that root a has too: root a's clients still find root a's server there.
#
#     tests/private_x_servers.sh HOLDER PROGRAM SHOW_AND_QUIT
#
# HOLDER is ncubes_private_displays, PROGRAM the program show-and-quit runs. Run as root, or
# where user namespaces are allowed; otherwise it says so and ends with 77 (skipped).
set -euo pipefail
if [[ ${PRIVATE_X_SERVERS_NETWORK:-} != own ]]; then
  export PRIVATE_X_SERVERS_NETWORK=own
  if unshare --net true 2>/dev/null; then exec unshare --net "$0" "$@"; fi
  if unshare --user --map-root-user --net true 2>/dev/null; then
    exec unshare --user --map-root-user --net "$0" "$@"
  fi
  echo "private_x_servers: skipped: no network namespace can be made here (needs root or user namespaces)"
  exit 77
fi
holder=$1 program=$2 show=$3
readonly kDeadline=120  # seconds for a root's desktops to start, Weston's included, under load

fail() {
  echo "private_x_servers: $*" >&2
  exit 1
}
work=$(mktemp -d "$PWD/private-x-servers.XXXXXX")  # not in /tmp: the roots have their own
declare -A holders=()
cleanup() {
  for root in "${!holders[@]}"; do kill "${holders[$root]}" 2>/dev/null || true; done
  wait
  rm -rf "$work"
}
trap cleanup EXIT

# Runs COMMAND in a new root: a mount namespace with an empty /tmp of its own.
new_root=(unshare --mount --propagation private sh -c 'mount -t tmpfs tmpfs /tmp && exec "$@"' root)

# Starts root NAME holding one desktop of each KIND, marked NAME; waits for their displays.
hold() {
  local name=$1
  shift
  "${new_root[@]}" "$holder" "$name" "$@" >"$work/$name.displays" 2>"$work/$name.log" &
  holders[$name]=$!
  local deadline=$((SECONDS + kDeadline))
  until [[ $(wc -l <"$work/$name.displays") -eq $# ]]; do
    kill -0 "${holders[$name]}" 2>/dev/null || fail "root $name's desktops did not start: $(cat "$work/$name.log")"
    ((SECONDS < deadline)) || fail "root $name's desktops did not start in $kDeadline s"
    sleep 0.1
  done
}

# The mark that a client in root NAME finds on DISPLAY, or what went wrong.
mark_seen() {
  nsenter --mount="/proc/${holders[$1]}/ns/mnt" xprop -display "$2" -root NCUBES_MARK 2>&1 || true
}

hold a bare weston
hold b bare bare
mapfile -t a <"$work/a.displays"
mapfile -t b <"$work/b.displays"
echo "root a: ${a[*]} (bare, Wayland session); root b: ${b[*]} (bare, bare)"
# Nothing but its own /tmp tells a root's servers which numbers are taken.
[[ ${a[0]} == "${b[0]}" ]] || fail "the roots' first servers took ${a[0]} and ${b[0]}: each must take the first number free in its own /tmp"
for root in a b; do
  declare -n displays=$root
  for display in "${displays[@]}"; do
    seen=$(mark_seen "$root" "$display")
    [[ $seen == *"= \"$root\""* ]] || fail "a client in root $root reached another server on $display: $seen"
  done
done
for display in "${a[@]}" "${b[@]}"; do
  if seen=$("${new_root[@]}" xprop -display "$display" -root NCUBES_MARK 2>&1); then
    fail "a client in a root with no server reached a server on $display: $seen"
  fi
done

# The packages' test on a server of its own, while root a's clients look at the same number.
cat >"$work/probe" <<PROBE
#!/bin/sh
echo "\$DISPLAY" >"$work/d.display"
nsenter --mount=/proc/${holders[a]}/ns/mnt xprop -display "\$DISPLAY" -root NCUBES_MARK >"$work/d.seen-from-a" 2>&1
exec "\$@"
PROBE
chmod +x "$work/probe"
"${new_root[@]}" "$show" "$work/d.png" "n cubes" "$work/probe" "$program" >"$work/d.log" 2>&1 ||
  fail "show-and-quit failed beside the other roots: $(cat "$work/d.log")"
d_display=$(cat "$work/d.display")
[[ $d_display == "${a[0]}" ]] || fail "show-and-quit's server took $d_display, not ${a[0]} as the first free number of its /tmp"
seen=$(cat "$work/d.seen-from-a")
[[ $seen == *"= \"a\""* ]] || fail "while show-and-quit ran on $d_display, a client in root a reached another server there: $seen"
echo "private_x_servers: each root's clients reached only its own servers; show-and-quit ran on $d_display beside them"
