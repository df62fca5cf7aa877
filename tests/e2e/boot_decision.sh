#!/usr/bin/env bash
# The dirty-boot decision: the clean reasons, the ten-second rule in both
# directions, UTC offsets and white space in the flag, the flag rewritten on
# every run, the log root made private, and a log root that cannot be one.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/boot.sh"
enter_namespace
boot_fixtures

root="$WORK/log root"
write_config "$WORK/config.toml" "$root"

# First run: no flag yet.
run_daemon -c "$WORK/config.toml"
assert_eq "$RC" 0 "first run status [$ERR]"
assert_eq "$(head -n 1 <<<"$OUT")" "log root \"$root\""
assert_line "$OUT" "lastboot is clean: no dirty-boot"
assert_no_line_starting "$OUT" "lastboot["
assert_flag "$root" "$NOW"
assert_eq "$(stat -c %a "$root")" 700 "log root mode"

# Second run within the same boot: its own boot time is in the flag.
chmod 0755 "$root"
run_daemon -c "$WORK/config.toml"
assert_eq "$RC" 0
assert_line "$OUT" "lastboot is clean: last boot time is too close to this boot time"
assert_eq "$(stat -c %a "$root")" 700 "a log root of mode 0755 is made private"
assert_eq "$(find "$root" -mindepth 1 -type d | wc -l)" 0 "a clean boot makes no entry"

# flag text | expected line (the boot time is 2023-11-14T22:13:20+0000)
while IFS='|' read -r flag expected; do
  printf '%b' "$flag" >"$root/dirty-boot"
  run_daemon -c "$WORK/config.toml"
  assert_eq "$RC" 0 "status for flag [$flag]"
  assert_line "$OUT" "$expected"
  case "$expected" in
    lastboot\[*)
      assert_line "$OUT" "log entry: $root/$NOW"
      [ -d "$root/$NOW" ] || fail "no entry for flag [$flag]"
      assert_eq "$(stat -c %a "$root/$NOW")" 700 "entry mode"
      rm -rf "${root:?}/$NOW"
      ;;
    *)
      assert_no_line_starting "$OUT" "log entry: "
      assert_no_path "$root/$NOW"
      ;;
  esac
  assert_flag "$root" "$NOW"
done <<'CASES'
not a boot time|lastboot is clean: parse datetime error
2023-11-14T22:13:20|lastboot is clean: parse datetime error
2023-11-14T22:13:20+0000 trailing|lastboot is clean: parse datetime error
2023-11-14T22:13:11+0000|lastboot is clean: last boot time is too close to this boot time
2023-11-14T22:13:29+0000|lastboot is clean: last boot time is too close to this boot time
2023-11-14T22:13:10+0000|lastboot[2023-11-14T22:13:10+0000] is dirty
2023-11-14T22:13:30+0000|lastboot[2023-11-14T22:13:30+0000] is dirty
  2023-11-15T06:13:20+0800\n|lastboot is clean: last boot time is too close to this boot time
\t2023-11-15T06:13:40+0800 \n|lastboot[2023-11-15T06:13:40+0800] is dirty
CASES

# An empty flag is no boot time.
: >"$root/dirty-boot"
run_daemon -c "$WORK/config.toml"
assert_line "$OUT" "lastboot is clean: parse datetime error"
assert_flag "$root" "$NOW"

# The local time zone decides the boot time string; the same instant in
# another zone is not ten seconds away.
TZ=CST-8 run_daemon -c "$WORK/config.toml"
assert_eq "$RC" 0
assert_line "$OUT" "lastboot is clean: last boot time is too close to this boot time"
assert_flag "$root" "2023-11-15T06:13:20+0800"

# Without a btime line the boot time is the epoch in local time.
write_proc_stat none
run_daemon -c "$WORK/config.toml"
assert_line "$OUT" "lastboot[2023-11-15T06:13:20+0800] is dirty"
assert_line "$OUT" "log entry: $root/1970-01-01T00:00:00+0000"
[ -d "$root/1970-01-01T00:00:00+0000" ] || fail "no epoch entry"
assert_flag "$root" "1970-01-01T00:00:00+0000"
write_proc_stat "$BTIME"

# A boot time beyond the date range is fatal.
write_proc_stat 9223372036854775807
run_daemon -c "$WORK/config.toml"
assert_eq "$RC" 101 "out-of-range boot time"
assert_eq "$ERR" "No such local time"
write_proc_stat "$BTIME"

# A log root that is a regular file cannot be prepared.
touch "$WORK/plainfile"
write_config "$WORK/file-root.toml" "$WORK/plainfile"
run_daemon -c "$WORK/file-root.toml"
assert_eq "$RC" 101 "log root on a regular file"
assert_eq "$OUT" "log root \"$WORK/plainfile\""
assert_eq "$ERR" "cannot create log root: cannot prepare log dir"

# Nor can a log root below one.
write_config "$WORK/below-file.toml" "$WORK/plainfile/log"
run_daemon -c "$WORK/below-file.toml"
assert_eq "$RC" 101
assert_eq "$ERR" "cannot create log root: cannot prepare log dir"
