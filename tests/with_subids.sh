#!/usr/bin/env bash
# scripts/with-subids: the command it runs finds a range for root in /etc/subuid and /etc/subgid
# and maps a user namespace with it (as sbuild and autopkgtest do, through newuidmap); the
# machine's files are the same bytes afterwards and nothing stays mounted over them. Needs root:
# without it the test is skipped (status 77).
#
#     tests/with_subids.sh SOURCE_DIR
set -euo pipefail
source_dir=${1:?usage: $0 SOURCE_DIR}
[[ $(id -u) -eq 0 ]] || { echo "not root: skipped"; exit 77; }
# Where root has no range, with-subids mounts over the files in a mount namespace, which a plain
# chroot (its / no mount point) cannot make.
grep -qs '^root:' /etc/subuid && grep -qs '^root:' /etc/subgid || unshare --mount true 2>/dev/null ||
  { echo "no mount namespace here (/ is no mount point, as in a plain chroot): skipped"; exit 77; }
before=$(cat /etc/subuid /etc/subgid | sha256sum)
# The inner shell's own variables and commands.
# shellcheck disable=SC2016
mapped=$("$source_dir/scripts/with-subids" sh -c 'grep "^root:" /etc/subuid >/dev/null &&
  grep "^root:" /etc/subgid >/dev/null && unshare --map-auto --map-root-user --user cat /proc/self/uid_map') ||
  { echo "FAILED: no range for root, or no user namespace mapped with it"; exit 1; }
echo "a user namespace under with-subids maps: $(tr -s ' \n' ' ' <<<"$mapped")"
# Root's own id, and a range of 65536 more from root's subordinate ids.
[[ $(awk 'NR == 2 { print $1, $3 }' <<<"$mapped") == "1 65535" ]] || { echo "FAILED: no range mapped"; exit 1; }
[[ $(cat /etc/subuid /etc/subgid | sha256sum) == "$before" ]] || { echo "FAILED: /etc/subuid or /etc/subgid changed"; exit 1; }
if findmnt -rn /etc/subuid >/dev/null || findmnt -rn /etc/subgid >/dev/null; then
  echo "FAILED: a mount left over /etc/subuid or /etc/subgid"
  exit 1
fi
echo "the machine's /etc/subuid and /etc/subgid unchanged, nothing mounted over them"
