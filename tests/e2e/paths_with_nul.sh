#!/usr/bin/env bash
# Configured paths may hold a NUL byte (TOML's \u0000). The system would read
# such a path only up to the NUL, so every file operation refuses it: the run
# takes each mode's failure path and the directory that the shortened path
# names stays exactly as it was.
source "$(dirname "$0")/lib/common.sh"
enter_namespace
source "$(dirname "$0")/lib/boot.sh"
source "$(dirname "$0")/lib/monitor.sh"
source "$(dirname "$0")/lib/disk.sh"
boot_fixtures
disk_fixtures
echo '{"blockdevices": []}' >"$WORK/lsblk.json"
: >"$WORK/df_table"

# The directory that a cut path would name, with what it holds and its mode.
kept="$WORK/kept"
mkdir -p "$kept/2023-01-02_to_2023-01-08"
echo '{}' >"$kept/2023-01-02_to_2023-01-08/old.json"
chmod 0755 "$kept"
snapshot() { (cd "$kept" && find . -printf '%p %m %s\n' | sort); }
before=$(snapshot)
refused="file name contained an unexpected NUL byte"

cat >"$WORK/root.toml" <<TOML
log_root_path = "$kept\u0000/sub"
reporters = "$WORK/no-reporters"
TOML
monitor_config "$kept\\u0000/mon" 0 50 >"$WORK/monitor.toml"

# mode|config|status|expected output (stdout, or stderr for status 101)
while IFS='|' read -r mode config status expected; do
  # shellcheck disable=SC2086
  run_daemon $mode -c "$WORK/$config"
  assert_eq "$RC" "$status" "status of [$mode] [$ERR]"
  if [ "$status" == 101 ]; then
    assert_contains "$ERR" "$expected" "message of [$mode]"
  else
    assert_contains "$(tr '\0' '@' <"$WORK/stdout")" "$expected" "message of [$mode]"
  fi
  assert_eq "$(snapshot)" "$before" "directory behind the NUL after [$mode]"
done <<CASES
|root.toml|101|cannot create log root: cannot prepare log dir
-d|root.toml|0|write log error: $refused
-T|monitor.toml|0|Cannot create monitoring log directory: $kept@/mon
CASES
