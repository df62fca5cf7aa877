#!/usr/bin/env bash
# A dirty boot in normal mode with a module of version 1.4.0: the pstore
# records and the module's logs are collected into the new entry, then the
# store is cleared, the module's logs removed and its parameters written.
# A second run in the same boot is clean and, with -D, prints each write.
source "$(dirname "$0")/lib/common.sh"
enter_namespace

# assert_bytes FILE TEXT: the file holds exactly TEXT, trailing newlines
# included (command substitution would drop them).
assert_bytes()
{
  printf '%s' "$2" | cmp -s - "$1" || fail "$1 holds [$(cat -A "$1")], expected [$2]"
}

quiet_report_tools

fixed_proc_stat 1712400000 # 2024-04-06T10:40:00+0000
entry_name=2024-04-06T10:40:00+0000
log_root="$WORK/logroot"
mod_logs="$WORK/modlogs"
mkdir -p "$log_root"
printf '2024-04-01T00:00:00+0000' >"$log_root/dirty-boot"

# pstore: records of three kinds, one the EFI back end does not take, and a
# subdirectory that clearing must leave alone.
empty_tmpfs /sys/fs/pstore
printf 'Panic#1 Part1\n<0>[ 5321.771850] Kernel panic - not syncing: softlockup\n' \
  >/sys/fs/pstore/dmesg-efi-171234567800001
printf 'Panic#1 Part2\n<4>[ 5321.612004] watchdog: BUG: soft lockup - CPU#2 stuck for 26s!\n' \
  >/sys/fs/pstore/dmesg-efi-171234567800002
printf 's3 oops' >/sys/fs/pstore/vellkor_s3oops-efi_pstore-171234567800003
printf 'console' >/sys/fs/pstore/console-ramoops-0
mkdir /sys/fs/pstore/keep
printf 'k' >/sys/fs/pstore/keep/record

# The module's sysfs directory, its logs and its last and rescuer logs.
module="$WORK/sysmodule/vellkor"
mkdir -p "$module/parameters" "$mod_logs" "$WORK/lastlog" "$WORK/rescue"
printf '1.4.0\n' >"$module/version"
printf 'last' >"$WORK/lastlog/vellkor_last.log"
printf 'rescuer' >"$WORK/rescue/vellkor_rescurer_log"
# String parameters end with one line feed, as the kernel shows them.
printf '%s\n' "$WORK/lastlog/vellkor_last.log" >"$module/parameters/vellkor_log_path"
printf '%s\n' "$WORK/rescue/vellkor_rescurer_log" >"$module/parameters/vellkor_rescurer_log_path"
for param in vellkor_log_enabled vellkor_log_dir vellkor_debug; do
  printf '0' >"$module/parameters/$param"
done
printf '[1.0] vellkor: [event] lockup: cpu2\n' >"$mod_logs/vellkor_event.log"
printf 'notes' >"$mod_logs/vellkor_notes.txt"
bind_mount "$WORK/sysmodule" /sys/module

cat >"$WORK/config.toml" <<EOF
log_root_path = "$log_root"
reporters = "$WORK/reporters"
pstore_backend = "efi"

[kernel_module_configs.vellkor]
vellkor_log_dir = "$mod_logs"
vellkor_debug = "3"

[kernel_module_configs.absentmod]
level = "2"
EOF

run_daemon -c "$WORK/config.toml"
assert_eq "$RC" 0 "exit status (stderr: $ERR)"
params=/sys/module/vellkor/parameters
assert_eq "$OUT" "log root \"$log_root\"
created vellkor_log_dir $mod_logs
lastboot[2024-04-01T00:00:00+0000] is dirty
log entry: $log_root/$entry_name
collected vellkor logs
collected vellkor rescuer log
cleaned pstore
cleaned vellkor logs
apply parameters for module[absentmod]
apply parameters for module[vellkor]
cleaned vellkor lastlog
wrote $params/vellkor_log_enabled -> 1" "messages of the dirty boot"

entry="$log_root/$entry_name"
header='pstore dump at 1712345678 (2024-04-05T19:34:38+0000)'
assert_eq "$(ls "$entry/pstore" | tr '\n' ' ')" "dmesg vellkor_s3oops " "pstore files of the entry"
assert_eq "$(cat "$entry/pstore/dmesg")" "$header
Panic#1 Part2
<4>[ 5321.612004] watchdog: BUG: soft lockup - CPU#2 stuck for 26s!
$header
Panic#1 Part1
<0>[ 5321.771850] Kernel panic - not syncing: softlockup" "dmesg records, greatest name first"
assert_bytes "$entry/pstore/vellkor_s3oops" "$header"$'\ns3 oops\n' # a final newline is added
assert_eq "$(cat "$entry/vellkor_event.log")" "[1.0] vellkor: [event] lockup: cpu2"
assert_eq "$(cat "$entry/vellkor_rescurer_log")" "rescuer"
assert_no_path "$entry/vellkor_notes.txt"
assert_no_path "$entry/vellkor_last.log"
jq -e 'type == "object"' "$entry/log.json" >/dev/null || fail "log.json is no JSON object"

# Cleared: every record, but not the subdirectory.
assert_eq "$(ls -A /sys/fs/pstore)" "keep" "pstore after clearing"
assert_eq "$(cat /sys/fs/pstore/keep/record)" "k"
# Module logs removed, other files kept; the rescuer log removed, the last
# log (only used by modules before 1.2.0) kept.
assert_eq "$(ls -A "$mod_logs")" "vellkor_notes.txt" "module log directory after clean-up"
assert_no_path "$WORK/rescue/vellkor_rescurer_log"
assert_file "$WORK/lastlog/vellkor_last.log"
# Parameters: the configured values byte for byte, no newline.
assert_bytes "$module/parameters/vellkor_debug" "3"
assert_eq "$(cat "$module/parameters/vellkor_log_dir")" "$mod_logs"
assert_bytes "$module/parameters/vellkor_log_enabled" "1"
assert_no_path "$WORK/sysmodule/absentmod"
assert_eq "$(cat "$log_root/dirty-boot")" "$entry_name"

# Same boot again, with -D: clean, and each parameter write has its line.
printf '0' >"$module/parameters/vellkor_debug"
printf '0' >"$module/parameters/vellkor_log_enabled"
run_daemon -c "$WORK/config.toml" -D
assert_eq "$RC" 0 "exit status of the second run (stderr: $ERR)"
assert_eq "$(sed -n '/^log root /,$p' "$WORK/stdout")" "log root \"$log_root\"
created vellkor_log_dir $mod_logs
lastboot is clean: last boot time is too close to this boot time
cleaned pstore
cleaned vellkor logs
apply parameters for module[absentmod]
failed to write /sys/module/absentmod/parameters/level: No such file or directory (os error 2)
apply parameters for module[vellkor]
wrote kernel param $params/vellkor_debug -> 3
wrote kernel param $params/vellkor_log_dir -> $mod_logs
wrote $params/vellkor_log_enabled -> 1" "messages of the clean run with -D"
assert_eq "$(cat "$module/parameters/vellkor_debug")" "3"
assert_eq "$(cat "$module/parameters/vellkor_log_enabled")" "1"
assert_eq "$(ls "$log_root" | tr '\n' ' ')" "$entry_name dirty-boot " "no second entry"
