#!/usr/bin/env bash
# Helpers of the resource-monitor scenarios; sourced after common.sh.

# monitor_config LOG_DIR ARCHIVE_WEEKS INTERVAL_MS [EXTRA_LINES]: a
# configuration whose monitor sees memory pressure above 50 % and processor
# pressure above 90 %.
monitor_config()
{
  cat <<TOML
[moniter_config]
cpu_total_threshold = 90
memory_threshold = 50
log_interval_seconds = 60
log_format = "json"
log_directory = "$1"
archive_weeks = $2
top_interval_ms = 0
top_number = 3
monitoring_interval_ms = $3
cache_mb = 0
${4:-}
TOML
}

# write_meminfo FILE TOTAL_KIB FREE_KIB: a /proc/meminfo text (rewritten in
# place, so a bind mount of FILE shows the new text).
write_meminfo()
{
  cat >"$1" <<TEXT
MemTotal:       $2 kB
MemFree:        $3 kB
MemAvailable:   $3 kB
Buffers:               0 kB
Cached:                0 kB
SwapCached:            0 kB
SReclaimable:          0 kB
TEXT
}

# lasting_memory_pressure: mounts a /proc/stat whose boot is Sunday
# 2024-05-12 16:30:00 UTC and a /proc/meminfo ($WORK/meminfo) with 100 of
# 800 kB available, above the 50 % threshold of monitor_config on every
# sample.
lasting_memory_pressure()
{
  fixed_proc_stat 1715531400
  write_meminfo "$WORK/meminfo" 800 100
  bind_mount "$WORK/meminfo" /proc/meminfo
}

# A scenario that fails while the daemon runs must not leave it behind.
MON_PID=""
trap '_monitor_rc=$?; if [ -n "$MON_PID" ]; then kill -KILL "$MON_PID" 2>/dev/null || true; fi; (exit $_monitor_rc); cleanup' EXIT

# start_monitor ARGS...: starts the daemon in the background (MON_PID) with
# its output in $WORK/mon.out and $WORK/mon.err. The daemon installs its own
# SIGINT handler, so the shell's ignoring of SIGINT for background jobs does
# not matter.
start_monitor()
{
  "$BIN" "$@" >"$WORK/mon.out" 2>"$WORK/mon.err" &
  MON_PID=$!
}

# stop_monitor: sends SIGINT and waits; sets MON_RC and MON_OUT.
stop_monitor()
{
  kill -INT "$MON_PID"
  set +e
  wait "$MON_PID"
  MON_RC=$?
  set -e
  MON_PID=""
  MON_OUT=$(cat "$WORK/mon.out")
}

# wait_until SECONDS COMMAND...: polls COMMAND every 50 ms until it succeeds;
# fails the scenario after SECONDS.
wait_until()
{
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    if [ $SECONDS -ge $deadline ]; then
      fail "timed out waiting for: $*; daemon output: $(cat "$WORK/mon.out" 2>/dev/null)"
    fi
    sleep 0.05
  done
}

# record_count FILE: sets RECORD_COUNT to the number of JSON records in a
# pressure log file, 0 when there is no file yet. Text that is not a sequence
# of JSON records fails the scenario. A record is appended in one write, but
# a read may still catch it halfway, so the file gets one more look before it
# counts as broken. (A variable rather than output: `fail` in a command
# substitution would end only the subshell.)
record_count()
{
  RECORD_COUNT=0
  [ -f "$1" ] || return 0
  RECORD_COUNT=$(jq -s 'length' "$1" 2>/dev/null) && return 0
  sleep 0.2
  RECORD_COUNT=$(jq -s 'length' "$1" 2>"$WORK/jq.err") \
    || fail "$1 is not a sequence of JSON records: $(cat "$WORK/jq.err")"
}

# cpu_ticks PID: user plus system clock ticks the process has used.
cpu_ticks()
{
  awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}
