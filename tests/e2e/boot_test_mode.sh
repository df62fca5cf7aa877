#!/usr/bin/env bash
# Test mode (-t): with a sandbox the whole flow runs inside it, the report is
# printed as pretty JSON instead of being handed to the reporters, no clean
# line is printed, and the sandbox is removed instead of the clean-up; a -t
# whose sandbox was not built runs on the real paths, clean-up included.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/boot.sh"
enter_namespace
boot_fixtures

reporters="$WORK/reporters"
mkdir -p "$reporters"
printf '#!/bin/sh\ntouch %q\n' "$WORK/reporter-ran" >"$reporters/marker"
chmod 0755 "$reporters/marker"
write_config "$WORK/config.toml" /var/log/vell-kor "$reporters"

# A test directory from an older boot, with eleven entries that no sandbox
# run prunes.
testdir="$WORK/testdir"
set_flag "$testdir/var/log/vell-kor" "2023-11-01T00:00:00+0000"
for day in 01 02 03 04 05 06 07 08 09 10 11; do
  mkdir -p "$testdir/var/log/vell-kor/2023-10-${day}T00:00:00+0000"
  echo '{}' >"$testdir/var/log/vell-kor/2023-10-${day}T00:00:00+0000/log.json"
done
# The real module parameters, so the clean-up's write can be seen.
mkdir -p /sys/module/vellkor/parameters

run_daemon -c "$WORK/config.toml" -t "$testdir"
assert_eq "$RC" 0 "status [$ERR]"
sandbox=$(sed -n 's/^created sandbox //p' "$WORK/stdout")
[ -n "$sandbox" ] || fail "no sandbox in [$OUT]"
assert_eq "$(sed -n 2p <<<"$OUT")" "log root \"$sandbox//var/log/vell-kor\""
assert_line "$OUT" "lastboot[2023-11-01T00:00:00+0000] is dirty"
assert_line "$OUT" "log entry: $sandbox//var/log/vell-kor/$NOW"
assert_eq "$(tail -n 1 <<<"$OUT")" "removed sandbox $sandbox"
# The report: pretty JSON from a line "{" to a line "}", before the sandbox
# line.
report=$(sed -n '/^{$/,/^}$/p' "$WORK/stdout")
[ "$(line_number "$OUT" "}")" -lt "$(line_number "$OUT" "removed sandbox $sandbox")" ] ||
  fail "report after the sandbox removal: [$OUT]"
assert_eq "$(jq -r type <<<"$report")" object "printed report [$report]"
assert_eq "$(head -n 1 <<<"$report")" "{"
assert_eq "$(sed -n 2p <<<"$report" | cut -c1-3)" '  "' "two-space indent"
assert_eq "$(tail -n 1 <<<"$report")" "}"
assert_no_path "$WORK/reporter-ran"
assert_no_path "$sandbox"
assert_no_line_starting "$OUT" "removed \""
assert_no_line_starting "$OUT" "cleaned pstore"
assert_no_path /sys/module/vellkor/parameters/vellkor_log_enabled
# The test directory itself is left as it was.
assert_flag "$testdir/var/log/vell-kor" "2023-11-01T00:00:00+0000"
assert_no_path "$testdir/var/log/vell-kor/$NOW"

# A clean boot in test mode prints no clean line.
set_flag "$testdir/var/log/vell-kor" "$NOW"
run_daemon -c "$WORK/config.toml" -t "$testdir"
assert_eq "$RC" 0
assert_no_line_starting "$OUT" "lastboot"
assert_no_line_starting "$OUT" "log entry: "
assert_eq "$(tail -n 1 <<<"$OUT")" "removed sandbox $(sed -n 's/^created sandbox //p' "$WORK/stdout")"

# No sandbox (the test directory does not exist): the real log root, the
# report printed, no reporter, and the clean-up runs.
root="$WORK/real-log"
write_config "$WORK/real.toml" "$root" "$reporters"
set_flag "$root" "2023-11-01T00:00:00+0000"
for day in 01 02 03 04 05 06 07 08 09 10; do
  mkdir -p "$root/2023-10-${day}T00:00:00+0000"
done
run_daemon -c "$WORK/real.toml" -t "$WORK/missing-testdir"
assert_eq "$RC" 0 "status without sandbox [$ERR]"
assert_no_line_starting "$OUT" "created sandbox"
assert_no_line_starting "$OUT" "removed sandbox"
assert_eq "$(head -n 1 <<<"$OUT")" "log root \"$root\""
assert_line "$OUT" "lastboot[2023-11-01T00:00:00+0000] is dirty"
assert_line "$OUT" "log entry: $root/$NOW"
assert_file "$root/$NOW/log.json"
assert_line "$OUT" "{"
assert_no_path "$WORK/reporter-ran"
assert_flag "$root" "$NOW"
assert_line "$OUT" "removed \"$root/2023-10-01T00:00:00+0000\""
assert_eq "$(cat /sys/module/vellkor/parameters/vellkor_log_enabled)" 1 "module clean-up ran"

# ... and a clean boot there prints no clean line either.
run_daemon -c "$WORK/real.toml" -t "$WORK/missing-testdir"
assert_eq "$RC" 0
assert_no_line_starting "$OUT" "lastboot"

# A temporary directory whose path is not valid UTF-8: the log root lies in
# the sandbox's own bytes, so the run finds the test directory's flag, finds
# the boot dirty and leaves nothing behind at the path's plain form.
set_flag "$testdir/var/log/vell-kor" "2023-11-01T00:00:00+0000"
odd_tmp="$WORK/odd"$'\xff'
mkdir -p "$odd_tmp"
TMPDIR=$odd_tmp run_daemon -c "$WORK/config.toml" -t "$testdir"
assert_eq "$RC" 0 "status with a non-UTF-8 temporary directory [$ERR]"
assert_line "$OUT" "lastboot[2023-11-01T00:00:00+0000] is dirty"
assert_contains "$(grep '^log entry: ' <<<"$OUT")" "$WORK/odd"$'\xef\xbf\xbd'"/tessard-sandbox-" "entry named in plain form"
assert_eq "$(ls -A "$odd_tmp")" "" "sandbox removed"
assert_no_path "$WORK/odd"$'\xef\xbf\xbd'
