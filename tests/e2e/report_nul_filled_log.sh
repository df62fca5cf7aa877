#!/usr/bin/env bash
# Logs filled with NUL bytes (what a power loss often leaves) are one line as
# long as the file. Such a line is dropped from every excerpt, so its bytes
# must not be kept while its end is looked for: the daemon's peak memory
# stays far below the file's size.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/boot.sh"
enter_namespace
boot_fixtures
quiet_report_tools
command -v /usr/bin/time >/dev/null || fail "GNU time is needed to read the peak memory"

# On tmpfs, reading a hole costs little; the files take no memory there.
empty_tmpfs /var/log
root=/var/log/vell-kor
write_config "$WORK/config.toml" "$root"
set_flag "$root" "2023-11-01T00:00:00+0000"
# Sparse files: 3 GiB of NUL bytes each, taking no disk space. The system
# log is excerpted; the module event log in the existing entry is excerpted
# and its last line read for the event type.
entry="$root/$NOW"
mkdir -p "$entry"
truncate -s ${NUL_LOG_SIZE:-3G} /var/log/dpkg.log "$entry/vellkor_event.log"

set +e
/usr/bin/time -f '%M' -o "$WORK/peak_kib" "$BIN" -c "$WORK/config.toml" >"$WORK/stdout" 2>"$WORK/stderr"
RC=$?
set -e
assert_eq "$RC" 0 "status [$(cat "$WORK/stderr")]"
peak_kib=$(tail -n 1 "$WORK/peak_kib")
[ "$peak_kib" -lt $((64 * 1024)) ] || fail "peak resident size $peak_kib KiB, over 64 MiB"
assert_eq "$(jq -c '[.sys_logs.log_dpkg, .vellkor_logs["vellkor_event.log"], .event_type]' "$entry/log.json")" \
  '["","","unknown"]' "NUL-filled logs give empty excerpts and no event type"
