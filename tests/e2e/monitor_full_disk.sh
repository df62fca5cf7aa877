#!/usr/bin/env bash
# The pressure log on a file system that fills up: a record that does not
# fit whole is cut back, so whatever the log holds afterwards is a sequence
# of whole records that parses.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/monitor.sh"
enter_namespace

lasting_memory_pressure

log="$WORK/monitor-log"
mkdir -p "$log"
mount -t tmpfs -o size=16k tmpfs "$log"
# A record at every sample.
monitor_config "$log" -1 10 "pressure_log_steps = [1]" >"$WORK/config.toml"
file="$log/2024-05-06_to_2024-05-12/2024-05-12T16:30:00+0000.json"

start_monitor -T -c "$WORK/config.toml"
full() { [ -f "$file" ] && [ "$(df --output=avail -B1 "$log" | tail -n 1)" -lt 4096 ]; }
wait_until 60 full
# Some more records that do not fit.
sleep 1
stop_monitor
assert_eq "$MON_RC" 0 "status after SIGINT"

jq -s length "$file" >"$WORK/count" 2>"$WORK/jq.err" || fail "the full log does not parse: $(cat "$WORK/jq.err")"
[ "$(cat "$WORK/count")" -ge 1 ] || fail "no record in the log"
assert_eq "$(grep -c '^}$' "$file")" "$(cat "$WORK/count")" "only whole records"
assert_eq "$(tail -c 2 "$file" | od -An -c | tr -s ' ')" " } \n" "the log ends with a whole record"
umount "$log"
