#!/usr/bin/env bash
# -T under lasting memory pressure: records at the counts 1, 3, 5, 10 of the
# default steps, in the UTC week directory of the boot, and SIGINT ends the
# run with the stop line and status 0.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/monitor.sh"
enter_namespace

lasting_memory_pressure

log="$WORK/monitor-log"
monitor_config "$log" -1 20 >"$WORK/config.toml"
file="$log/2024-05-06_to_2024-05-12/2024-05-12T16:30:00+0000.json"

start_monitor -T -c "$WORK/config.toml"
has_four_records() { record_count "$file" && [ "$RECORD_COUNT" -ge 4 ]; }
wait_until 60 has_four_records
threads=$(cat /proc/"$MON_PID"/task/*/comm)
stop_monitor

assert_eq "$MON_RC" 0 "status after SIGINT"
assert_eq "$(head -n 1 "$WORK/mon.out")" "Resource monitoring daemon started"
assert_eq "$(tail -n 1 "$WORK/mon.out")" "Resource monitoring daemon stopped"
assert_eq "$(wc -l <"$WORK/mon.out")" 2 "nothing else is printed"
assert_contains "$threads" "ctrl-c" "the stop thread is named"

assert_eq "$(jq -s -c '[.[:4][] | .continuous_pressure_count]' "$file")" "[1,3,5,10]"
assert_eq "$(jq -s -c '[.[] | [.pressure_type, .pressure_type_flag]] | unique' "$file")" '[["memory",1]]'
assert_eq "$(jq -s -c '.[0].system | keys' "$file")" '["cpu_percent","memory_percent","total_memory","used_memory"]'
assert_eq "$(jq -s '.[0].system == {cpu_percent: 0, memory_percent: 87.5, total_memory: 819200, used_memory: 716800}' \
  "$file")" true "system figures of the fixture"
assert_contains "$(cat "$file")" '"cpu_percent": 0.0,' "a whole double keeps its .0"
assert_eq "$(jq -s -c '[.[0].top_processes_cpu, .[0].top_processes_mem] | map(length)' "$file")" "[3,3]"
assert_eq "$(jq -s -c '.[0].top_processes_mem[0] | keys' "$file")" '["mem_percent","name","pid"]'
# The file is a sequence of pretty records, each closed by "}" on its own line.
assert_eq "$(head -n 2 "$file")" $'{\n  "continuous_pressure_count": 1,'
record_count "$file"
assert_eq "$(grep -c '^}$' "$file")" "$RECORD_COUNT"
assert_contains "$(jq -s -r '.[0].timestamp' "$file")" "+0000"

# SIGINT during a pass's sleep: the sleep runs to its end, then the stop.
monitor_config "$log" -1 3000 >"$WORK/slow.toml"
start_monitor -T -c "$WORK/slow.toml"
started() { grep -q "started" "$WORK/mon.out"; }
wait_until 60 started
sleep 0.3
kill -INT "$MON_PID"
sleep 1
kill -0 "$MON_PID" 2>/dev/null || fail "the monitor stopped before its sleep was over"
stop_monitor
assert_eq "$MON_RC" 0
assert_eq "$(tail -n 1 "$WORK/mon.out")" "Resource monitoring daemon stopped"
