#!/usr/bin/env bash
# A /proc/meminfo that cannot be read (not UTF-8) makes every sample fail:
# the monitor must sleep out its interval instead of spinning, and picks up
# once the file reads again.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/monitor.sh"
enter_namespace

fixed_proc_stat 1715531400
printf 'MemTotal: 800 kB\n\xff\xfe\n' >"$WORK/meminfo"
bind_mount "$WORK/meminfo" /proc/meminfo

log="$WORK/monitor-log"
monitor_config "$log" -1 100 >"$WORK/config.toml"
start_monitor -T -c "$WORK/config.toml"
started() { grep -q "started" "$WORK/mon.out"; }
wait_until 60 started
before=$(cpu_ticks "$MON_PID")
sleep 2
after=$(cpu_ticks "$MON_PID")
hz=$(getconf CLK_TCK)
# A spinning loop would use about two seconds of processor time here.
[ $((after - before)) -le $((hz / 4)) ] || fail "the monitor used $((after - before)) ticks in 2 s"
assert_eq "$(find "$log" -type f | wc -l)" 0 "no record without a sample"

write_meminfo "$WORK/meminfo" 800 100
file="$log/2024-05-06_to_2024-05-12/2024-05-12T16:30:00+0000.json"
has_record() { record_count "$file" && [ "$RECORD_COUNT" -ge 1 ]; }
wait_until 60 has_record
stop_monitor
assert_eq "$MON_RC" 0
assert_eq "$(tail -n 1 "$WORK/mon.out")" "Resource monitoring daemon stopped"
assert_eq "$(jq -s -c '.[0].continuous_pressure_count' "$file")" 1
