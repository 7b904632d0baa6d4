#!/usr/bin/env bash
# What the scripts that delete refuse, the mirror they take from apt's sources, and root's git on
# a checkout another user owns: on scratch folders, never on the machine's own.
#
#     tests/script_guards.sh SOURCE_DIR
#
# The removals that would reach /, the home folder or the checkout are asked for as dry runs
# (NCUBES_DRY_RUN=1), so that a guard that failed would say "would remove" and remove nothing.
# The checkout another user owns needs root (chown); without it that is left out.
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

echo "== debian-root remove, and the other removals"
export NCUBES_ROOT_CACHE=$scratch/cache
expect_refusal "it is /" env NCUBES_DRY_RUN=1 "$debian_root" remove /
expect_refusal "it is the home folder" env NCUBES_DRY_RUN=1 HOME="$marked_home" "$debian_root" remove "$marked_home"
# With the home folder elsewhere: a checkout in the home folder (as make test-debian13 clones
# it, in root's) is refused as the home folder's first.
expect_refusal "it is the checkout" env NCUBES_DRY_RUN=1 HOME="$marked_home" "$debian_root" remove "$source_dir"
expect_refusal "$parent_said" env NCUBES_DRY_RUN=1 HOME="$marked_home" "$debian_root" remove "$parent"
expect_refusal "it has no .ncubes-made" "$debian_root" remove "$unmarked"
expect_refusal "it has no .ncubes-made" "$source_dir/scripts/check-source-package" "$unmarked"
[[ $(cat "$unmarked/file" 2>/dev/null) == kept && $(ls -A "$unmarked") == file ]] ||
  fail "a refusal changed $unmarked: $(ls -A "$unmarked")"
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
wait_for 'grep -qs "waiting for the run that holds" "$scratch/clean.log"' || fail "clean did not wait for the lock"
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
  echo "== not root: a checkout another user owns is left out"
else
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
  # What the caller gave git on the command line's scope stays beside it.
  out=$(GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=user.name GIT_CONFIG_VALUE_0=caller bash -c \
    '. "$1/scripts/lib.sh"; git -C "$top" rev-parse -q HEAD >/dev/null && git -C "$top" config user.name' \
    _ "$owned" 2>&1) || fail "with the caller's GIT_CONFIG_*, the library's git refused the checkout: $out"
  [[ $out == caller ]] || fail "the library's git lost the caller's user.name: '$out'"
  echo "the caller's GIT_CONFIG_* kept: user.name is still $out"
fi

[[ $failures -eq 0 ]] || { echo "$failures failures"; exit 1; }
echo "all refused"
