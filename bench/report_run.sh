#!/usr/bin/env bash
# The report's own cost beyond the children it runs: a whole test-mode run
# of a dirty boot (-t, sandbox, full "event" report) with every probed tool
# faked by an instant stand-in, against the same number of bare
# `bash -c true` runs.
#
#   bench/report_run.sh <daemon binary> [rounds]
#
# Needs no root and touches nothing outside its own temporary directory: the
# log root lies in the sandbox, the module log directory is not configured
# (so nothing is created), no reporter runs in test mode.
#
# The stand-ins are shell functions that bash loads from $BASH_ENV at every
# start, for every program named in the report's command lines. A command
# line then costs one bash start, plus one fork per further pipeline stage
# (bash forks each stage of a pipeline). Three figures are printed, then
# the two ratios between them:
#   report run        the whole daemon run
#   bare bash starts  N bare `bash -c true` runs, N the number of command
#                     lines the run handed to bash (counted in a first run)
#   replayed          the same N command lines run one by one by a plain
#                     bash loop, so the children's own cost, pipelines included
# The ratio to the bare bash starts is the one with a budget (BUDGET_RATIO);
# the ratio to the replay is the overhead beyond the children themselves.
set -euo pipefail

# The budget: a whole report run costs at most this many times the bare bash
# starts of its command lines.
BUDGET_RATIO=1.10

BIN=$(readlink -f "$1")
ROUNDS=${2:-20}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vkt-bench-report-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export TMPDIR="$WORK/tmp"
mkdir -p "$TMPDIR"
export TZ=UTC

# The stand-ins: every program of the report's command lines answers at once
# with nothing. Counting is switched on only for the first run.
cat >"$WORK/fakes.sh" <<'FAKES'
if [ -n "${VKT_BENCH_RECORD:-}" ]; then
  printf '%s\0' "$BASH_EXECUTION_STRING" >>"$VKT_BENCH_RECORD"
fi
for tool in journalctl uname dmidecode lspci busctl dpkg dkms grep cut awk head tail; do
  eval "$tool() { :; }"
done
FAKES
export BASH_ENV="$WORK/fakes.sh"

log_root="$WORK/logroot"
cat >"$WORK/bench.toml" <<TOML
log_root_path = "$log_root"
reporters = "$WORK/no-reporters"
pstore_backend = "efi"
TOML
# The previous boot's flag: far from any current boot time, so dirty.
testdir="$WORK/testdir"
mkdir -p "$testdir/$log_root" "$testdir/sys/fs/pstore" "$testdir/var/log"
printf '2000-01-01T00:00:00+0000' >"$testdir/$log_root/dirty-boot"

run_daemon()
{
  "$BIN" -c "$WORK/bench.toml" -t "$testdir" >"$WORK/out" 2>&1
}

now_ns()
{
  date +%s%N
}

# Counting run: which command lines reach bash.
VKT_BENCH_RECORD="$WORK/commands" run_daemon
grep -q '"event_type"' "$WORK/out" || {
  echo "the run printed no event report:" >&2
  cat "$WORK/out" >&2
  exit 1
}
mapfile -d '' commands <"$WORK/commands"
n=${#commands[@]}

# The three measurements take turns, round by round, so that a change in the
# machine's load hits all three alike; the medians are printed.
runs=() trues=() replays=()
for ((r = 0; r < ROUNDS; r++)); do
  t0=$(now_ns)
  run_daemon
  t1=$(now_ns)
  for ((i = 0; i < n; i++)); do
    bash -c true </dev/null >/dev/null 2>&1
  done
  t2=$(now_ns)
  for c in "${commands[@]}"; do
    bash -c "$c" </dev/null >/dev/null 2>&1
  done
  t3=$(now_ns)
  runs+=($((t1 - t0))) trues+=($((t2 - t1))) replays+=($((t3 - t2)))
done

median()
{
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
run_ns=$(median "${runs[@]}")
true_ns=$(median "${trues[@]}")
replay_ns=$(median "${replays[@]}")
awk -v n="$n" -v rounds="$ROUNDS" -v run="$run_ns" -v tr="$true_ns" -v rp="$replay_ns" -v budget="$BUDGET_RATIO" 'BEGIN {
  printf "report run: %.1f ms for %d command lines (median of %d rounds)\n", run / 1e6, n, rounds
  printf "bare bash starts: %.1f ms for %d runs of bash -c true\n", tr / 1e6, n
  printf "same command lines replayed one by one: %.1f ms\n", rp / 1e6
  ratio = run / tr
  printf "the report run takes %.2f times as long as the bare bash starts (budget %.2f times), %s\n", ratio, budget, (ratio <= budget) ? "within budget" : "OVER BUDGET"
  printf "and %.2f times as long as the replayed command lines\n", run / rp
}'
