#!/usr/bin/env bash
# A FIFO where the daemon reads a file (the flag, an excerpted system log,
# the module's version and parameter files, the files of an existing log
# entry) or writes one in place (log.json) would make it wait for a writer or
# a reader forever. Each run must end well within its time limit and treat
# the FIFO as a file that cannot be read or written.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/boot.sh"
enter_namespace
boot_fixtures
quiet_report_tools

root="$WORK/logroot"
write_config "$WORK/config.toml" "$root"
module=/sys/module/vellkor
mkdir -p "$module/parameters"

# run_bounded ARGS...: run_daemon with a time limit; a run that hits it fails.
run_bounded()
{
  set +e
  timeout 60 "$BIN" "$@" >"$WORK/stdout" 2>"$WORK/stderr"
  RC=$?
  set -e
  OUT=$(cat "$WORK/stdout")
  ERR=$(cat "$WORK/stderr")
  [ "$RC" -ne 124 ] || fail "the daemon was still waiting after 60 s: [$OUT]"
}

# The flag is a FIFO: no flag to read, a clean boot; the flag is then
# written over the FIFO.
mkdir -p "$root"
mkfifo "$root/dirty-boot"
run_bounded -c "$WORK/config.toml"
assert_eq "$RC" 0 "status with a FIFO flag [$ERR]"
assert_line "$OUT" "lastboot is clean: no dirty-boot"
assert_flag "$root" "$NOW"

# A dirty boot whose entry already exists with FIFOs among its files, a FIFO
# system log, a FIFO version file and a FIFO in place of log.json.
set_flag "$root" "2023-11-01T00:00:00+0000"
entry="$root/$NOW"
mkdir -p "$entry/pstore"
mkfifo "$entry/pstore/dmesg-fifo" "$entry/vellkor_event.log" "$entry/log.json"
printf 'record\n' >"$entry/pstore/dmesg-file"
rm -f /var/log/dpkg.log # only in the overlay
mkfifo /var/log/dpkg.log "$module/version"
run_bounded -c "$WORK/config.toml"
assert_eq "$RC" 0 "status of the dirty boot [$ERR]"
assert_line "$OUT" "log entry: $entry"
assert_contains "$OUT" "write log error: No such device or address (os error 6)" "log.json is a FIFO"

# The report itself, written where the FIFO stood once it is gone: the FIFOs
# give no excerpt, the regular record still does.
rm "$entry/log.json"
set_flag "$root" "2023-11-01T00:00:00+0000"
rm "$module/version"
printf '1.4.0\n' >"$module/version"
mkfifo "$module/parameters/vellkor_rescurer_log_path" "$module/parameters/vellkor_log_path"
run_bounded -c "$WORK/config.toml"
assert_eq "$RC" 0 "status with FIFO parameters [$ERR]"
report="$entry/log.json"
assert_eq "$(jq -c '[(.sys_logs | has("log_dpkg")), .sys_logs.log_dpkg, (.pstore_logs | keys), (.vellkor_logs | keys)]' "$report")" \
  '[true,null,["pstore_dmesg-file"],[]]' "FIFOs give no excerpt"
