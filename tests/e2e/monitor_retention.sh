#!/usr/bin/env bash
# archive_weeks 2 with three earlier weeks in the log directory: the first
# record removes the oldest week, keeps the two newest and adds the boot's.
# Names that merely hold "_to_" are not weeks: they stay and take no place.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/monitor.sh"
enter_namespace

lasting_memory_pressure

log="$WORK/monitor-log"
for week in 2024-04-15_to_2024-04-21 2024-04-22_to_2024-04-28 2024-04-29_to_2024-05-05; do
  mkdir -p "$log/$week"
  echo '{}' >"$log/$week/old.json"
done
touch "$log/unrelated.txt" "$log/z_to_notes"
# Another program's directory whose name merely holds "_to_".
mkdir -p "$log/2023_to_2024_taxes"
monitor_config "$log" 2 20 'pressure_log_steps = [1, 1000]' >"$WORK/config.toml"

start_monitor -T -c "$WORK/config.toml"
file="$log/2024-05-06_to_2024-05-12/2024-05-12T16:30:00+0000.json"
has_record() { record_count "$file" && [ "$RECORD_COUNT" -ge 1 ]; }
wait_until 60 has_record
stop_monitor
assert_eq "$MON_RC" 0

# Steps 1 and 1000 record only the count 1 this early.
record_count "$file"
assert_eq "$RECORD_COUNT" 1
assert_eq "$(ls "$log" | tr '\n' ' ')" \
  "2023_to_2024_taxes 2024-04-22_to_2024-04-28 2024-04-29_to_2024-05-05 2024-05-06_to_2024-05-12 unrelated.txt z_to_notes "
