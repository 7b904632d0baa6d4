#!/usr/bin/env bash
# What the scripts that delete, run and kill refuse, and what a run in a root leaves: on scratch
# folders and a root of a few files (dash, sleep and the C library), never on the machine's own.
#
#     tests/script_guards.sh SOURCE_DIR
#
# The removals that would reach /, the home folder or the checkout are asked for as dry runs
# (NCUBES_DRY_RUN=1), so that a guard that failed would say "would remove" and remove nothing.
# The runs in a root need root (mount, chroot, namespaces); without it they are left out.
# wait_for's conditions and the helpers' scripts are evaluated later, by them: single quotes.
# shellcheck disable=SC2016
set -euo pipefail
source_dir=$(cd "${1:?usage: $0 SOURCE_DIR}" && pwd -P)
scratch=$(mktemp -d)
trap 'rm -rf --one-file-system "$scratch"' EXIT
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

# Runs a command, wanting it to fail and to say $1; the output in $out.
expect_refusal() {
  local said=$1 status=0
  shift
  out=$("$@" 2>&1) || status=$?
  if [[ $status -eq 0 || $out != *"$said"* || $out == *"would remove"* ]]; then
    fail "$* (status $status) did not refuse saying '$said': $out"
  else
    echo "refused: $* -- ${out##*: }"
  fi
}

debian_root=$source_dir/scripts/debian-root
unmarked=$scratch/unmarked
mkdir -p "$unmarked" && echo kept >"$unmarked/file"
marked_home=$scratch/home
mkdir -p "$marked_home" && touch "$marked_home/.ncubes-made"

echo "== the guard alone (lib.sh's ours)"
# The folder that holds the checkout is / itself where the checkout is a child of / (/src in a
# chroot): it is refused as / first.
parent=$(dirname "$source_dir")
parent_said="it is the checkout or holds it"
[[ $parent != / ]] || parent_said="it is /"
while IFS='|' read -r dir said; do
  ! why=$(HOME=$marked_home bash -c '. "$1/scripts/lib.sh"; ours "$2"' _ "$source_dir" "$dir") ||
    { fail "ours took $dir"; continue; }
  [[ $why == "$said"* ]] || fail "ours $dir said '$why', not '$said...'"
  echo "$dir: $why"
done <<EOF
/|it is /
/.|it is /
$marked_home|it is the home folder
$scratch|it is the home folder or holds it
$source_dir|it is the checkout
$source_dir/scripts/..|it is the checkout
$parent|$parent_said
$unmarked|it has no .ncubes-made
EOF
touch "$scratch/made" && mkdir "$scratch/made-folder" && touch "$scratch/made-folder/.ncubes-made"
if ! out=$(bash -c '. "$1/scripts/lib.sh"; ours "$2"' _ "$source_dir" "$scratch/made-folder") || [[ -n $out ]]; then
  fail "ours refused a folder that carries the marker: $out"
fi

echo "== debian-root remove and run, and the other removals"
export NCUBES_ROOT_CACHE=$scratch/cache
expect_refusal "it is /" env NCUBES_DRY_RUN=1 "$debian_root" remove /
expect_refusal "it is the home folder" env NCUBES_DRY_RUN=1 HOME="$marked_home" "$debian_root" remove "$marked_home"
# With the home folder elsewhere: a checkout in the home folder (as make test-debian13 clones
# it, in root's) is refused as the home folder's first.
expect_refusal "it is the checkout" env NCUBES_DRY_RUN=1 HOME="$marked_home" "$debian_root" remove "$source_dir"
expect_refusal "$parent_said" env NCUBES_DRY_RUN=1 HOME="$marked_home" "$debian_root" remove "$parent"
expect_refusal "it has no .ncubes-made" "$debian_root" remove "$unmarked"
expect_refusal "it is /" "$debian_root" run / true
expect_refusal "it has no .ncubes-made" "$debian_root" run "$unmarked" true
expect_refusal "it has no .ncubes-made" "$source_dir/scripts/check-source-package" "$unmarked"
[[ $(cat "$unmarked/file" 2>/dev/null) == kept && $(ls -A "$unmarked") == file ]] ||
  fail "a refusal changed $unmarked: $(ls -A "$unmarked")"
! findmnt -rn -o TARGET | grep -qF "$scratch" || fail "a refusal left a mount in $scratch"
NCUBES_DRY_RUN=1 "$debian_root" remove "$scratch/made-folder" | grep -q "would remove" ||
  fail "the dry run did not say it would remove a folder that carries the marker"
"$debian_root" remove "$scratch/made-folder"
[[ ! -e $scratch/made-folder ]] || fail "debian-root remove left the folder that carries the marker"

echo "== debian-root clean waits for the run that makes a tarball, and keeps its lock file"
tarball=$NCUBES_ROOT_CACHE/bookworm-amd64-minbase-0.tar
mkdir -p "$NCUBES_ROOT_CACHE" && : >"$tarball"
# Another run holds the tarball's lock until the file release appears.
flock "$tarball.lock" sh -c ': >"$1/held"; while [ ! -e "$1/release" ]; do sleep 0.05; done' _ "$scratch" &
holder=$!
wait_for '[[ -e $scratch/held ]]' || fail "the lock was not taken"
"$debian_root" clean >"$scratch/clean.log" 2>&1 &
clean=$!
wait_for 'grep -q "waiting for the run that holds" "$scratch/clean.log"' || fail "clean did not wait for the lock"
[[ -e $tarball ]] || fail "clean removed a tarball whose lock another run holds"
: >"$scratch/release"
wait "$holder"
wait "$clean" || fail "clean failed: $(cat "$scratch/clean.log")"
[[ ! -e $tarball && -e $tarball.lock ]] ||
  fail "clean left the tarball or took the lock file: $(ls -A "$NCUBES_ROOT_CACHE")"

echo "== the mirror from apt's sources, one-line and deb822 (lib.sh's apt_mirror)"
apt=$scratch/apt
mkdir -p "$apt/sources.list.d"
# No blank line at the end of the first file; the second is disabled.
printf 'Types: deb\nURIs: http://first.example/debian\nSuites: trixie\nComponents: main' \
  >"$apt/sources.list.d/a.sources"
printf 'Types: deb\nURIs: http://disabled.example/debian\nSuites: bookworm\nComponents: main\nEnabled: no\n\n' \
  >"$apt/sources.list.d/b.sources"
printf '# the one\nTypes: deb deb-src\nURIs: http://enabled.example/debian\nSuites: bookworm bookworm-updates\nComponents: main\n' \
  >"$apt/sources.list.d/c.sources"
# A suite no source names: the mirror of this machine's own release, and its security mirror.
# shellcheck source=/dev/null  # the machine's own file, read for its release's name
own=$(. /etc/os-release && echo "$VERSION_CODENAME")
echo "deb [arch=amd64] http://security.example/debian-security $own-security main" >"$apt/sources.list"
own_mirror=http://enabled.example/debian/
[[ $own != trixie ]] || own_mirror=http://first.example/debian/
while read -r suite want; do
  [[ $want != own ]] || want=$own_mirror
  uri=$(NCUBES_APT_SOURCES=$apt bash -c '. "$1/scripts/lib.sh"; apt_mirror "$2"' _ "$source_dir" "$suite")
  [[ $uri == "$want" ]] || fail "$suite resolved to '$uri', not '$want'"
  echo "$suite: $uri"
done <<EOF
bookworm http://enabled.example/debian/
bookworm-updates http://enabled.example/debian/
trixie http://first.example/debian/
$own-security http://security.example/debian-security/
sid-security http://security.example/debian-security/
sid own
EOF

if [[ $(id -u) -ne 0 ]]; then
  echo "== not root: the runs in a root are left out"
elif ! unshare --mount true 2>/dev/null; then
  # A plain chroot: its / is no mount point, which a mount namespace needs to make it private.
  echo "== no mount namespace here (/ is no mount point, as in a plain chroot): the runs in a root are left out"
  mkdir -p "$scratch/few/bin" && touch "$scratch/few/.ncubes-made" && cp /bin/dash "$scratch/few/bin/sh"
  expect_refusal "no mount namespace can be made here" "$debian_root" run "$scratch/few" true
else
  echo "== runs in a root of a few files"
  root=$scratch/root
  mkdir -p "$root"/{bin,proc,sys,dev,tmp}
  touch "$root/.ncubes-made"
  cp /bin/dash "$root/bin/sh"
  cp /bin/sleep "$(command -v env)" "$root/bin/"
  for library in $(ldd /bin/dash /bin/sleep "$(command -v env)" | grep -o '/[^ ]*\.so[^ ]*' | sort -u); do
    mkdir -p "$root$(dirname "$library")" && cp "$library" "$root$library"
  done
  # The processes whose root is the scratch root, and what is mounted in it. Seen from inside
  # another root (as make test-debian13 runs this), a run's root reads as the whole path from
  # the machine's /, which ends in ours.
  left_in_root() {
    local dir=${1:-$root}
    find /proc/[0-9]*/root -maxdepth 0 -lname "*$dir" 2>/dev/null || true
    findmnt -rn -o TARGET | awk -v root="$dir" '$0 == root || index($0, root "/") == 1'
  }

  status=0
  "$debian_root" run "$root" sh -c 'exit 7' || status=$?
  [[ $status -eq 7 ]] || fail "run gave status $status for a command that exits with 7"
  status=0
  out=$("$debian_root" run "$root" sh -c 'sleep 1000 & exit 0' 2>&1) || status=$?
  [[ $status -eq 1 && $out == *"processes left running in the root"*"sleep 1000"* ]] ||
    fail "a command that left a process: status $status, '$out'"
  wait_for '[[ -z $(left_in_root) ]]' || fail "the process left in the root runs on: $(left_in_root)"
  echo "a process left running fails the run and ends with it"

  "$debian_root" run "$root" sh -c ': >/tmp/started; exec sleep 1000' &
  run=$!
  wait_for '[[ -e $root/tmp/started ]]' || fail "the run did not start"
  [[ -n $(left_in_root) ]] || fail "nothing of the run was seen in the root"
  kill -KILL "$run"
  wait "$run" 2>/dev/null || true
  wait_for '[[ -z $(left_in_root) ]]' || fail "a run killed with SIGKILL left: $(left_in_root)"
  echo "a run killed with SIGKILL left nothing running and nothing mounted"

  rm -f "$root/tmp/"*
  "$debian_root" run "$root" sh -c ': >/tmp/first; while [ ! -e /tmp/go ]; do sleep 0.05; done' &
  first=$!
  wait_for '[[ -e $root/tmp/first ]]' || fail "the first run did not start"
  "$debian_root" run "$root" sh -c ': >/tmp/second' 2>"$scratch/second.log" &
  second=$!
  wait_for 'grep -q "waiting for the run that holds" "$scratch/second.log"' ||
    fail "the second run did not wait for the first"
  [[ ! -e $root/tmp/second ]] || fail "the second run ran beside the first"
  : >"$root/tmp/go"
  wait "$first" || fail "the first run failed"
  wait "$second" || fail "the second run failed"
  [[ -e $root/tmp/second ]] || fail "the second run did not run after the first"
  echo "two runs in one root: the second waited for the first"

  echo "== a check in a root keeps it when it fails or is stopped, and leaves nothing when it passes"
  # The check's root is unpacked from the tarball that this mmdebstrap makes of the root of a
  # few files.
  mkdir -p "$scratch/bin"
  printf '#!/bin/sh\n[ "$1" = --version ] && { echo fake; exit; }\nfor a; do case $a in *.tar.new) out=$a ;; esac; done\ntar -C "%s" -cf "$out" .\n' \
    "$root" >"$scratch/bin/mmdebstrap"
  chmod +x "$scratch/bin/mmdebstrap"
  name=guards-${scratch##*/}
  # What the checks keep goes with the test, whatever it found.
  remove_kept() {
    local kept
    for kept in /var/tmp/ncubes-"$name".*; do "$debian_root" remove "$kept"; done
    rm -rf --one-file-system "$scratch"
  }
  trap remove_kept EXIT
  cat >"$scratch/check" <<CHECK
#!/usr/bin/env bash
set -euo pipefail
. "$source_dir/scripts/lib.sh"
root_check
new_root $name bookworm
echo "root: \$root"
in_root sh -c "\$1"
CHECK
  chmod +x "$scratch/check"
  # Ends what runs on in the root $1, which a check that works leaves nothing of.
  end_in_root() {
    local pids
    mapfile -t pids < <(find /proc/[0-9]*/root -maxdepth 0 -lname "*$1" 2>/dev/null | cut -d/ -f3)
    [[ ${#pids[@]} -eq 0 ]] || kill -KILL "${pids[@]}"
  }
  while IFS='|' read -r commands want said; do
    PATH=$scratch/bin:$PATH NCUBES_APT_SOURCES=$apt "$scratch/check" "$commands" >"$scratch/check.log" 2>&1 &
    check=$!
    wait_for 'grep -q "^root: " "$scratch/check.log"' || fail "no root made: $(cat "$scratch/check.log")"
    made=$(sed -n 's/^root: //p' "$scratch/check.log")
    if [[ $said == stopped ]]; then
      wait_for '[[ -e $made/tmp/started ]]' || fail "the check's command did not start"
      kill -TERM "$check"
      wait_for 'grep -q "stopped; kept" "$scratch/check.log"' ||
        { fail "the check did not stop on TERM"; end_in_root "$made"; }
    fi
    status=0
    wait "$check" || status=$?
    out=$(cat "$scratch/check.log")
    left=$(left_in_root "$made")
    kept="check: $said; kept for a look: $made (sudo scripts/debian-root remove $made)"
    if [[ -n $left ]]; then
      fail "the check that $said left running or mounted: $left"
      end_in_root "$made"
    elif [[ $said == passed && ($status -ne 0 || -e $made || $out == *kept*) ]]; then
      fail "a check that passed: status $status, its root $made left: $out"
    elif [[ $said != passed && ($status -ne $want || ! -x $made/bin/sh || $out != *"$kept"*) ]]; then
      fail "a check that $said: status $status, its root $made: $out"
    elif [[ $said == passed ]]; then
      echo "$commands: passed, and nothing of its root is left"
    else
      echo "$commands: $said (status $status), its root kept and named"
    fi
    [[ ! -e $made ]] || NCUBES_LOCK_WAIT=20 "$debian_root" remove "$made" || fail "could not remove $made"
  done <<'CASES'
exit 3|3|failed
true|0|passed
: >/tmp/started; exec sleep 1000|143|stopped
CASES
  "$debian_root" remove "$root"
  [[ ! -e $root ]] || fail "remove left the root"

  echo "== root on a checkout another user owns"
  owned=$scratch/owned
  git clone -q "$source_dir" "$owned"
  chown -R nobody "$owned"
  ! git -C "$owned" rev-parse HEAD >/dev/null 2>&1 || fail "git took a checkout nobody owns without a word"
  out=$(HOME=$marked_home bash -c '. "$1/scripts/lib.sh"; git -C "$top" rev-parse HEAD && clone_commit "$2"' \
    _ "$owned" "$scratch/clone" 2>&1) || fail "the library's git refused the checkout nobody owns: $out"
  [[ -f $scratch/clone/scripts/lib.sh && ! -e $marked_home/.gitconfig ]] ||
    fail "the clone is missing, or a git configuration was written: $(ls -A "$marked_home")"
  echo "the scripts' git took the checkout nobody owns, and cloned it, with no configuration written"
fi

[[ $failures -eq 0 ]] || { echo "$failures failures"; exit 1; }
echo "all refused, and nothing of the runs left"
