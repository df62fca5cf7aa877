#!/usr/bin/env bash
# The monitor started in a process state that a launcher may leave behind:
# standard input and output closed, or SIGINT and SIGTERM blocked. It runs
# until SIGINT, which ends it with status 0, and SIGTERM still kills it.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/monitor.sh"
enter_namespace
build_launch

# Lasting memory pressure, so the monitor keeps appending records while it
# runs.
lasting_memory_pressure

log="$WORK/monitor-log"
monitor_config "$log" -1 20 >"$WORK/config.toml"
file="$log/2024-05-06_to_2024-05-12/2024-05-12T16:30:00+0000.json"

# start_launched LAUNCH_OPTIONS...: start_monitor -T through the launcher.
start_launched()
{
  : >"$WORK/mon.out"
  "$LAUNCH" "$@" -- "$BIN" -T -c "$WORK/config.toml" >>"$WORK/mon.out" 2>"$WORK/mon.err" &
  MON_PID=$!
}

# ended: the daemon has exited (it stays a zombie until waited for).
ended()
{
  local state
  state=$(sed 's/.*) //' "/proc/$MON_PID/stat" 2>/dev/null | cut -d' ' -f1) || true
  [ -z "$state" ] || [ "$state" == Z ]
}

# signal_and_wait SIGNAL: sends SIGNAL, waits at most 20 seconds for the end;
# sets MON_RC.
signal_and_wait()
{
  kill "-$1" "$MON_PID"
  wait_until 20 ended
  set +e
  wait "$MON_PID"
  MON_RC=$?
  set -e
  MON_PID=""
}

# Standard input and output closed: they are /dev/null, not the stop pipe,
# so the monitor keeps running (the first pass writes no record).
start_launched -c 0 -c 1
has_records() { record_count "$file" && [ "$RECORD_COUNT" -ge 2 ]; }
wait_until 60 has_records
assert_eq "$(readlink "/proc/$MON_PID/fd/0")" /dev/null "standard input"
assert_eq "$(readlink "/proc/$MON_PID/fd/1")" /dev/null "standard output"
signal_and_wait INT
assert_eq "$MON_RC" 0 "status after SIGINT [$(cat "$WORK/mon.err")]"

# SIGINT and SIGTERM blocked: SIGINT still stops the monitor.
start_launched -b INT -b TERM
started() { grep -q "started" "$WORK/mon.out"; }
wait_until 60 started
signal_and_wait INT
assert_eq "$MON_RC" 0 "status after a blocked SIGINT [$(cat "$WORK/mon.err")]"
assert_eq "$(cat "$WORK/mon.out")" "Resource monitoring daemon started
Resource monitoring daemon stopped"

# And SIGTERM, at its default action, still ends it.
start_launched -b INT -b TERM
wait_until 60 started
signal_and_wait TERM
assert_eq "$MON_RC" 143 "status after a blocked SIGTERM"
