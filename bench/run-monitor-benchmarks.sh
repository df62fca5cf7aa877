#!/usr/bin/env bash
# Runs the resource monitor's benchmarks and prints their figures, each
# beside its budget:
#
#   1. one sample_system in user-space instructions (callgrind), beside a
#      hand-written C loop that opens, reads and parses the same two files;
#   2. top_processes over about two thousand processes (two snapshots, no
#      pause): processor time per call beside a minimal C program doing the
#      same snapshots in the same run, and user-space instructions per
#      process;
#   3. the monitor (-T) over 60 s at a 100 ms interval without pressure,
#      beside a C loop doing the same reads at the same pace
#      (loop_reference.c: both files kept open, each read from offset 0, a
#      sleep between passes), in the same run on the same processor:
#      processor time per pass of each; and the daemon's own memory, the
#      Private_Dirty of /proc/PID/smaps_rollup at the end (the shared
#      library pages of its resident set are not its own to spend).
#      earlyoom polling every 100 ms runs beside them on another processor;
#      its processor time per poll and the daemon's peak resident memory
#      (VmHWM) are printed for reference, without a budget.
#
# Usage: bench/run-monitor-benchmarks.sh [BUILD_DIR]   (default build/bench)
# Needs root (section 3 runs the daemon in a private mount namespace with an
# empty tmpfs over /var/log), valgrind and earlyoom (scripts/install-deps).
set -euo pipefail

# The budgets the figures are held against.
SAMPLE_INSTRUCTIONS_BUDGET=15000 # user-space instructions of one sample_system
TOP_INSTRUCTIONS_BUDGET=8000     # user-space instructions of top_processes per process
TOP_RATIO_BUDGET=1.05            # top_processes' processor time over the C program's
LOOP_RATIO_BUDGET=1.20           # a monitor pass's processor time over the C loop's (loop_reference.c)
PRIVATE_DIRTY_BUDGET_KIB=384     # the monitor's own memory (Private_Dirty of smaps_rollup)

# against_budget WHAT FIGURE UNIT BUDGET: prints one figure beside its budget,
# as "WHAT: FIGURE UNIT (budget BUDGET UNIT), within budget".
against_budget()
{
  awk -v what="$1" -v figure="$2" -v unit="$3" -v budget="$4" 'BEGIN {
    printf "%s: %s %s (budget %s %s), %s\n", what, figure, unit, budget, unit,
      figure + 0 <= budget + 0 ? "within budget" : "OVER BUDGET"
  }'
}

if [ "${1:-}" = "--loop-section" ]; then
  # Inside the private mount namespace: section 3.
  BIN=$2
  OUT=$3
  SECONDS_RUN=$4
  # The monitor and the C loop run on the same processor, so that both wake
  # up under the same conditions (the cost of a wake-up in a virtual machine
  # depends much on whether the processor was idle). earlyoom runs on
  # another: its polls drift against their passes, and a pass that falls
  # just after a poll finds the processor awake and costs less.
  CPU=$(($(nproc) - 1))
  EARLYOOM_CPU=$((CPU > 0 ? CPU - 1 : 0))
  INTERVAL_MS=100
  mount -t tmpfs tmpfs /var/log

  cat >"$OUT/monitor.toml" <<TOML
[moniter_config]
cpu_total_threshold = 100
memory_threshold = 100
log_interval_seconds = 60
log_format = "json"
log_directory = "$OUT/monitor-log"
archive_weeks = -1
top_interval_ms = 1000
top_number = 5
monitoring_interval_ms = $INTERVAL_MS
cache_mb = 0
TOML

  # earlyoom sleeps about (available - threshold) / 6000 ms, clamped to
  # 100 ms .. 1 s, so 300 MB of headroom keeps it at 100 ms. But the memory
  # that other work on a shared machine takes comes and goes by more than
  # that, and below its threshold earlyoom scans every process on each poll.
  # So earlyoom reads a copy of /proc/meminfo frozen at the start: a plain
  # file, cheaper to read than the kernel's text. The monitor and the C loop
  # read the real /proc/meminfo and /proc/stat.
  cp /proc/meminfo "$OUT/meminfo"
  avail=$(awk '/^MemAvailable:/ { print $2 }' "$OUT/meminfo")
  unshare -m --propagation private bash -c \
    'mount --bind "$1" /proc/meminfo && exec taskset -c "$3" earlyoom --dryrun -r 0 -M "$2"' \
    earlyoom-bench "$OUT/meminfo" $((avail - 300000)) "$EARLYOOM_CPU" >"$OUT/earlyoom.out" 2>&1 &
  eo_pid=$!
  # A binary just linked has page-cache pages not yet written back, which
  # its mapping counts as Private_Dirty until they are.
  sync "$BIN"
  TZ=UTC taskset -c "$CPU" "$BIN" -T -c "$OUT/monitor.toml" >"$OUT/monitor.out" 2>&1 &
  mon_pid=$!
  # Half an interval later, so that the C loop's passes fall between the
  # monitor's rather than just after them, on a processor already awake.
  sleep 0.05
  taskset -c "$CPU" "$OUT/loop_reference" "$INTERVAL_MS" &
  loop_pid=$!

  # Processor nanoseconds of all threads, and voluntary context switches
  # (one per sleep, so one per pass or poll).
  cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { print s }'; }
  wakeups() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s }'; }
  status_kib() { awk -v key="$2:" '$1 == key { print $2 }' /proc/"$1"/status; }
  rollup_kib() { awk -v key="$2:" '$1 == key { print $2 }' /proc/"$1"/smaps_rollup; }

  sleep 2
  dirty_start=$(rollup_kib "$mon_pid" Private_Dirty)
  m0=$(cpu_ns "$mon_pid"); w0=$(wakeups "$mon_pid")
  l0=$(cpu_ns "$loop_pid"); u0=$(wakeups "$loop_pid")
  e0=$(cpu_ns "$eo_pid"); v0=$(wakeups "$eo_pid")
  sleep $((SECONDS_RUN / 2))
  dirty_middle=$(rollup_kib "$mon_pid" Private_Dirty)
  sleep $((SECONDS_RUN - SECONDS_RUN / 2))
  m1=$(cpu_ns "$mon_pid"); w1=$(wakeups "$mon_pid")
  l1=$(cpu_ns "$loop_pid"); u1=$(wakeups "$loop_pid")
  e1=$(cpu_ns "$eo_pid"); v1=$(wakeups "$eo_pid")
  dirty_end=$(rollup_kib "$mon_pid" Private_Dirty)
  shared_end=$(rollup_kib "$mon_pid" Shared_Clean)
  private_clean_end=$(rollup_kib "$mon_pid" Private_Clean)
  hwm_end=$(status_kib "$mon_pid" VmHWM)
  rss_end=$(status_kib "$mon_pid" VmRSS)
  kill -INT "$mon_pid"
  wait "$mon_pid" || true
  kill "$loop_pid" "$eo_pid"
  wait "$loop_pid" "$eo_pid" 2>/dev/null || true

  awk -v m=$((m1 - m0)) -v p=$((w1 - w0)) -v l=$((l1 - l0)) -v n=$((u1 - u0)) -v e=$((e1 - e0)) -v q=$((v1 - v0)) '
  BEGIN {
    printf "monitor:  %d passes, %.3f ms of processor time per pass\n", p, m / p / 1e6
    printf "C loop:   %d passes, %.3f ms of processor time per pass\n", n, l / n / 1e6
    printf "earlyoom: %d polls,  %.3f ms of processor time per poll (reference, no budget)\n", q, e / q / 1e6
  }'
  ratio=$(awk -v m=$((m1 - m0)) -v p=$((w1 - w0)) -v l=$((l1 - l0)) -v n=$((u1 - u0)) \
    'BEGIN { printf "%.2f", (m / p) / (l / n) }')
  against_budget "processor time of a monitor pass over the C loop's" "$ratio" times "$LOOP_RATIO_BUDGET"
  awk -v m=$((m1 - m0)) -v p=$((w1 - w0)) -v e=$((e1 - e0)) -v q=$((v1 - v0)) \
    'BEGIN { printf "a monitor pass over an earlyoom poll (reference): %.2f times\n", (m / p) / (e / q) }'
  against_budget "monitor private memory (Private_Dirty) at the end" "$dirty_end" KiB "$PRIVATE_DIRTY_BUDGET_KIB"
  echo "monitor Private_Dirty: ${dirty_start} KiB after 2 s, ${dirty_middle} KiB halfway"
  echo "monitor for reference: VmHWM ${hwm_end} KiB, VmRSS ${rss_end} KiB at the end, of which the program's and" \
    "its libraries' file pages: Shared_Clean ${shared_end} KiB, Private_Clean ${private_clean_end} KiB"
  kills=$(grep -c 'sending SIGTERM to' "$OUT/earlyoom.out" || true)
  if [ "$kills" -ne 0 ]; then
    echo "disturbed: earlyoom fell below its threshold $kills times (memory taken elsewhere), scanning every process on the shared processor"
  fi
  if [ "$(tail -n 1 "$OUT/monitor.out")" != "Resource monitoring daemon stopped" ]; then
    echo "unexpected monitor output:" >&2
    cat "$OUT/monitor.out" >&2
  fi
  exit 0
fi

cd "$(dirname "$0")/.."
BUILD=${1:-build/bench}
LOOP_SECONDS=${VKT_BENCH_LOOP_SECONDS:-60}
if [ "$(id -u)" -ne 0 ]; then
  echo "run-monitor-benchmarks.sh needs root" >&2
  exit 1
fi
for tool in valgrind callgrind_annotate earlyoom cc; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps)" >&2; exit 1; }
done

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVKT_BENCHMARKS=ON >/dev/null
cmake --build "$BUILD" -j"${JOBS:-$(nproc)}" --target vell-kor-tessard monitor_sample monitor_top >/dev/null

OUT=$(mktemp -d "${TMPDIR:-/tmp}/vkt-bench-XXXXXX")
sleepers=()
cleanup()
{
  if [ ${#sleepers[@]} -gt 0 ]; then
    kill "${sleepers[@]}" 2>/dev/null || true
  fi
  rm -rf "$OUT"
}
trap cleanup EXIT

cc -O2 -o "$OUT/sample_reference" bench/sample_reference.c
cc -O2 -o "$OUT/top_reference" bench/top_reference.c
cc -O2 -o "$OUT/loop_reference" bench/loop_reference.c

# instructions FUNCTION COMMAND...: user-space instructions executed inside
# FUNCTION (inclusive) while COMMAND runs.
instructions()
{
  local function=$1
  shift
  valgrind --tool=callgrind --callgrind-out-file="$OUT/callgrind.out" --toggle-collect="$function" "$@" \
    >/dev/null 2>"$OUT/callgrind.log"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$OUT/callgrind.log"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "== 1. one sample_system"
calls=200
ours=$(instructions 'monitor::sample_system*' "$BUILD/monitor_sample" --calls $calls)
theirs=$(instructions 'sample_once' "$OUT/sample_reference" $calls)
# monitor_sample makes one call more before its loop.
per_sample=$(awk -v a="$ours" -v n=$calls 'BEGIN { printf "%.0f", a / (n + 1) }')
against_budget "sampling one pass (sample_system)" "$per_sample" instructions "$SAMPLE_INSTRUCTIONS_BUDGET"
awk -v b="$theirs" -v n=$calls 'BEGIN { printf "the C loop on the same files: %.0f instructions per pass\n", b / n }'
"$BUILD/monitor_sample" --calls 20000
"$OUT/sample_reference" 20000

echo "== 2. top_processes over about 2000 processes"
for _ in $(seq 2000); do
  sleep 3600 &
  sleepers+=($!)
done
processes=$(ls /proc | grep -c '^[0-9]')
# Rounds alternate between the two programs on one processor, so that both
# meet the same conditions; the medians damp the noise of a shared machine.
rounds=9
calls=30
top_cpu=$(($(nproc) - 1))
for _ in $(seq $rounds); do
  taskset -c "$top_cpu" "$OUT/top_reference" $calls | sed -n 's/.*processes, \([0-9]*\) ns.*/\1/p' >>"$OUT/top_theirs"
  taskset -c "$top_cpu" "$BUILD/monitor_top" --calls $calls | sed -n 's/.*processes, \([0-9]*\) ns.*/\1/p' >>"$OUT/top_ours"
done
ours_ns=$(median <"$OUT/top_ours")
theirs_ns=$(median <"$OUT/top_theirs")
ours_ir=$(instructions 'monitor::top_processes*' "$BUILD/monitor_top" --calls 1)
theirs_ir=$(instructions 'two_snapshots' "$OUT/top_reference" 1)
awk -v p="$processes" -v a="$ours_ns" -v b="$theirs_ns" -v bi="$theirs_ir" -v r=$rounds -v c=$calls 'BEGIN {
  printf "%d processes; median of %d rounds of %d calls each\n", p, r, c
  printf "top_processes: %.2f ms of processor time per call\n", a / 1e6
  printf "C program:     %.2f ms of processor time per call, %.0f instructions per process\n", b / 1e6, bi / p
}'
per_process=$(awk -v ai="$ours_ir" -v p="$processes" 'BEGIN { printf "%.0f", ai / p }')
ratio=$(awk -v a="$ours_ns" -v b="$theirs_ns" 'BEGIN { printf "%.2f", a / b }')
against_budget "listing the top processes, per process" "$per_process" instructions "$TOP_INSTRUCTIONS_BUDGET"
against_budget "processor time of top_processes over the C program's" "$ratio" times "$TOP_RATIO_BUDGET"
kill "${sleepers[@]}" 2>/dev/null || true
wait "${sleepers[@]}" 2>/dev/null || true
sleepers=()

echo "== 3. the monitor over ${LOOP_SECONDS} s at 100 ms beside a C loop and earlyoom"
for attempt in 1 2 3; do
  unshare -m --propagation private bash "$0" --loop-section "$(readlink -f "$BUILD/vell-kor-tessard")" "$OUT" \
    "$LOOP_SECONDS" | tee "$OUT/loop.txt"
  if ! grep -q '^disturbed' "$OUT/loop.txt"; then
    break
  fi
  echo "-- running section 3 again"
done
