#!/usr/bin/env bash
# Holds scripts/under-load to what docs/testing.md says of it: the command runs beside the CPU
# workers (six per core unless --cpu says), in the caller's session, the command's status is the
# script's, the load average it ran at is said, and no worker is left once the script has ended.
#
#     tests/under_load.sh SOURCE_DIR
set -euo pipefail
under_load=$(realpath "$1")/scripts/under-load
work=$(mktemp -d "${TMPDIR:-/tmp}/under_load.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "under_load: $*" >&2
  exit 1
}

# The command the script runs, as `command IDS WORKERS SECONDS STATUS`: waits (30 s at most)
# until WORKERS workers spin beside it, under the one stress-ng its parent (the script) started,
# writes their leader's id and theirs into IDS, the leader's first, then runs for SECONDS and
# exits with STATUS. The leader in another session than the command's fails it.
cat >"$work/command" <<'COMMAND'
#!/usr/bin/env bash
set -euo pipefail
for _ in $(seq 300); do
  leader=$(pgrep -P "$PPID" -x stress-ng || true)
  [[ -n $leader && $(pgrep -c -P "$leader" -x stress-ng-cpu || true) -eq $2 ]] && break
  sleep 0.1
done
{ echo "$leader"; pgrep -P "$leader" -x stress-ng-cpu; } >"$1"
[[ $(ps -o sid= -p "$leader") == $(ps -o sid= -p $$) ]] || { echo "workers in another session" >&2; exit 99; }
sleep "$3"
exit "$4"
COMMAND
chmod +x "$work/command"

# Checks a run of the script: `check WORKERS STATUS LAST`, after the run wrote what it said into
# $work/said and its status into $work/status: the status, the first line naming WORKERS
# workers, WORKERS workers beside the command, none of them or their leader left, and the last
# line matching LAST.
check() {
  local workers=$1 status=$2 last=$3 got
  got=$(cat "$work/status")
  [[ $got -eq $status ]] || fail "status $got for a command that exited with $status: $(cat "$work/said")"
  [[ $(head -n 1 "$work/said") == "under-load: $workers CPU workers beside: $work/command "* ]] ||
    fail "its first line does not name $workers workers: $(cat "$work/said")"
  [[ $(wc -l <"$work/ids") -eq $((workers + 1)) ]] ||
    fail "$(($(wc -l <"$work/ids") - 1)) workers beside the command, not $workers"
  while read -r id; do
    [[ ! -e /proc/$id ]] || fail "stress-ng $id still there after the script ended"
  done <"$work/ids"
  [[ $(tail -n 1 "$work/said") =~ $last ]] || fail "its last line is not the load's: $(cat "$work/said")"
}

# A short command on one core: six workers for it. Done before the first reading of the load
# on an idle machine; a busy one may take longer to start the workers.
status=0
taskset -c 0 "$under_load" "$work/command" "$work/ids" 6 0 0 >"$work/said" 2>&1 || status=$?
echo "$status" >"$work/status"
check 6 0 '^under-load: (done \(status 0\) before a load was read|status 0; load average .* with 6 workers)$'

# Past the first reading, failing: its status and the load it ran at.
status=0
"$under_load" --cpu 2 "$work/command" "$work/ids" 2 11 3 >"$work/said" 2>&1 || status=$?
echo "$status" >"$work/status"
check 2 3 '^under-load: status 3; load average [0-9.]+ \(median of [0-9]+ readings, [0-9.]+ to [0-9.]+\) with 2 workers$'
echo "under_load: the command's status, its workers and their load as docs/testing.md says"
