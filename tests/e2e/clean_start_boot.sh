#!/usr/bin/env bash
# Dirty boots started in a process state that a launcher may leave behind:
# a standard output whose reader is gone from the start, or goes while a
# reporter runs, and SIGCHLD ignored. Each run goes on to its end as usual:
# the entry with log.json and the crash record, the flag rewritten, pstore
# cleared, status 0; probes and reporters are collected as usual.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/boot.sh"
enter_namespace
boot_fixtures
build_launch
quiet_report_tools
fake_tool uname 'echo probed'

root="$WORK/log"
entry="$root/$NOW"

# dirty_boot: a dirty flag and one crash record in pstore.
dirty_boot()
{
  rm -rf "$root"
  set_flag "$root" "2023-11-13T22:13:20+0000"
  printf 'Panic#1 Part1\npanic\n' >/sys/fs/pstore/dmesg-efi-170000000000001
}

# assert_completed: the run did all of its work.
assert_completed()
{
  assert_file "$entry/log.json"
  assert_file "$entry/pstore/dmesg"
  assert_flag "$root" "$NOW"
  assert_eq "$(ls -A /sys/fs/pstore)" "" "pstore after the run"
}

# run_launched LAUNCH_OPTIONS... -- ARGS...: run_daemon through the launcher.
run_launched()
{
  run_command "$LAUNCH" "$@"
}

# No reader on standard output from the start: nothing printed, all done.
write_config "$WORK/config.toml" "$root"
dirty_boot
run_launched -p -- "$BIN" -c "$WORK/config.toml"
assert_eq "$RC" 0 "status without a reader [$ERR]"
assert_eq "$ERR" "" "standard error without a reader"
assert_completed

# The reader goes while a reporter runs: the reporter tells it to stop and
# returns once a write to the daemon's standard output fails. The daemon's
# lines before the reporter reached the reader, and its run still ends as
# usual.
cut_reporters="$WORK/cut-reporters"
mkdir -p "$cut_reporters"
cat >"$cut_reporters/cut_reader" <<'SCRIPT'
#!/usr/bin/env bash
echo stop reading
trap '' PIPE
while echo reader still there 2>/dev/null; do sleep 0.05; done
SCRIPT
chmod 0755 "$cut_reporters/cut_reader"
write_config "$WORK/cut.toml" "$root" "$cut_reporters"
dirty_boot
set +e
"$BIN" -c "$WORK/cut.toml" 2>"$WORK/stderr" | sed -n '/^stop reading$/q; p' >"$WORK/seen"
statuses=("${PIPESTATUS[@]}")
set -e
assert_eq "${statuses[*]}" "0 0" "statuses of the daemon and its reader [$(cat "$WORK/stderr")]"
assert_line "$(cat "$WORK/seen")" "log entry: $entry"
assert_completed

# SIGCHLD ignored: probes and reporters are waited for as usual.
reporters="$WORK/reporters"
mkdir -p "$reporters"
printf '#!/usr/bin/env bash\nexit 3\n' >"$reporters/exit3"
chmod 0755 "$reporters/exit3"
write_config "$WORK/reporting.toml" "$root" "$reporters"
dirty_boot
run_launched -i CHLD -- "$BIN" -c "$WORK/reporting.toml"
assert_eq "$RC" 0 "status with SIGCHLD ignored [$ERR]"
assert_completed
assert_eq "$(jq -r .kernel.release "$entry/log.json")" probed "a probe's value"
assert_line "$OUT" "reporter \"$reporters/exit3\" exited: exit status: 3"
assert_not_contains "$OUT" "No child processes"
