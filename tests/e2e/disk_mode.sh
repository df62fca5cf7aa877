#!/usr/bin/env bash
# The -d mode: disk_check.json is written compact into the log root without
# creating it, the reporters run even after a failed write, -t prints the
# report instead, and a machine without the disk tools still gets a document.
source "$(dirname "$0")/lib/common.sh"
enter_namespace
source "$(dirname "$0")/lib/disk.sh"

disk_config
disk_fixtures
echo '{"blockdevices": [{"name": "sda", "mountpoint": null}]}' >"$WORK/lsblk.json"
: >"$WORK/df_table"
echo '{"device": {"name": "/dev/sda"}}' >"$WORK/smartctl/sda.json"
echo '{"device": {"name": "/dev/nvme0n1"}}' >"$WORK/smartctl/nvme0n1.json"
doc="$WORK/logroot/disk_check.json"
chmod 0755 "$WORK/logroot"

run_daemon -d -c "$WORK/config.toml"
assert_eq "$RC" 0 "exit status"
assert_eq "$ERR" "" "standard error"
assert_eq "$OUT" "reporter \"$WORK/reporters/record.sh\" exited: exit status: 0" "only the reporter's line"
assert_eq "$(jq -r .type "$doc")" disk_check "report kind"
assert_eq "$(jq -c '.disk_check | [.disk_partitions, (.smartctl | length), has("crypt")]' "$doc")" \
  '[[{"mountpoint":null,"name":"sda"}],2,false]' "disk-check member"
assert_eq "$(jq -c . "$doc")" "$(cat "$doc")" "compact JSON"
assert_eq "$(tail -c 1 "$doc" | od -An -c | tr -d ' ')" "}" "no trailing newline"
assert_eq "$(stat -c %a "$WORK/logroot")" 755 "log root mode left as it was"

# A missing log root is not created: the write fails, the reporters run with
# the path of the file that was not written.
rm -rf "$WORK/logroot" "$CALLS/reporter"
run_daemon -d -c "$WORK/config.toml"
assert_eq "$RC" 0 "exit status without log root"
assert_eq "$OUT" "$(printf '%s\n' "write log error: No such file or directory (os error 2)" \
  "reporter \"$WORK/reporters/record.sh\" exited: exit status: 0")" "messages without log root"
assert_no_path "$WORK/logroot"
assert_eq "$(cat "$CALLS/reporter")" "$doc" "reporter argument without log root"

# -t: the report, "disk_check" included, is printed instead of running the
# reporters; the file goes into the sandbox's log root, which exists only
# when the test directory holds it.
mkdir -p "$WORK/testdir/$WORK/logroot"
rm -f "$CALLS/reporter"
run_daemon -d -t "$WORK/testdir" -c "$WORK/config.toml"
assert_eq "$RC" 0 "exit status with -t"
sandbox=$(sed -n '1s/^created sandbox //p' "$WORK/stdout")
[ -n "$sandbox" ] || fail "no sandbox line in [$OUT]"
printed=$(tail -n +2 "$WORK/stdout")
assert_eq "$(jq -c . <<<"$printed")" "$(cat "$sandbox/$WORK/logroot/disk_check.json")" "printed report is the file"
assert_eq "$printed" "$(jq --indent 2 . <<<"$printed")" "pretty with a two-space indent"
assert_eq "$(tail -c 2 "$WORK/stdout" | od -An -c | tr -d ' ')" '}\n' "a newline after the report"
assert_eq "$(jq -c '.disk_check.smartctl | length' <<<"$printed")" 2 "printed disk check"
assert_no_path "$CALLS/reporter"
[ -d "$sandbox" ] || fail "the sandbox is left behind"

# Without lsblk, smartctl and cryptsetup the document is still built: no
# partitions, no SMART data (a disk's probe fails), no volumes.
mkdir -p "$WORK/logroot"
printf 'cr_home UUID=1 none\n' >/etc/crypttab
for tool in lsblk smartctl cryptsetup; do
  fake_tool "$tool" "echo \"bash: $tool: command not found\" >&2; exit 127"
done
run_daemon -d -c "$WORK/config.toml"
assert_eq "$RC" 0 "exit status without the tools"
assert_eq "$ERR" "" "standard error without the tools"
assert_eq "$(jq -c '.disk_check' "$doc")" '{}' "document without the tools"
