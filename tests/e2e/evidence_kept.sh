#!/usr/bin/env bash
# Evidence is removed only once it is saved. With the log root's file system
# full, a dirty boot cannot save the pstore records or the module's logs: it
# says so for pstore, and the clean-up leaves the records and logs in place.
# The next dirty boot, with space again, collects and then removes them.
# Evidence that cannot be read (an unknown back end, a FIFO named like a log)
# is cleared as before, full disk or not.
source "$(dirname "$0")/lib/common.sh"
enter_namespace
source "$E2E_DIR/lib/boot.sh"

quiet_report_tools

fixed_proc_stat 1712400000 # 2024-04-06T10:40:00+0000
entry_name=2024-04-06T10:40:00+0000
old_flag=2024-04-01T00:00:00+0000

# The log root on a small file system that a filler file takes up whole.
small="$WORK/small"
mkdir -p "$small"
mount -t tmpfs -o size=64k tmpfs "$small"
log_root="$small/logroot"
entry="$log_root/$entry_name"
set_flag "$log_root" "$old_flag"
fill_up() { yes filler | head -c 1048576 >"$small/filler" 2>/dev/null || true; }
make_room() { rm -f "$small/filler"; }

empty_tmpfs /sys/fs/pstore
printf 'Panic\n' >/sys/fs/pstore/dmesg-efi-171234567800001
printf 's3 oops\n' >/sys/fs/pstore/vellkor_s3oops-efi-171234567800002

module="$WORK/sysmodule/vellkor"
mod_logs="$WORK/modlogs"
rescuer="$WORK/rescue/vellkor_rescurer_log"
mkdir -p "$module/parameters" "$mod_logs" "$WORK/rescue"
printf '1.4.0\n' >"$module/version"
printf '%s' "$rescuer" >"$module/parameters/vellkor_rescurer_log_path"
printf '0' >"$module/parameters/vellkor_log_enabled"
printf 'event\n' >"$mod_logs/vellkor_event.log"
printf 'rescuer\n' >"$rescuer"
bind_mount "$WORK/sysmodule" /sys/module
# Should the module log directory fall back to /var/log, its clean-up stays
# inside the namespace.
writable_overlay /var/log

# use_backend BACKEND: the configuration of every run, with that pstore back end.
use_backend()
{
  cat >"$WORK/config.toml" <<EOF
log_root_path = "$log_root"
reporters = "$WORK/no-reporters"
pstore_backend = "$1"

[kernel_module_configs.vellkor]
vellkor_log_dir = "$mod_logs"
EOF
}
enabled_line="wrote /sys/module/vellkor/parameters/vellkor_log_enabled -> 1"
no_space="No space left on device (os error 28)"

# 1. Full: nothing can be saved, so nothing is removed.
use_backend efi
fill_up
run_daemon -c "$WORK/config.toml"
assert_eq "$RC" 0 "exit status (stderr: $ERR)"
assert_eq "$OUT" "log root \"$log_root\"
created vellkor_log_dir $mod_logs
lastboot[$old_flag] is dirty
log entry: $entry
collect pstore error: $no_space
write log error: $no_space
cannot set 'dirty-boot' flag: $no_space
apply parameters for module[vellkor]
$enabled_line" "messages of the run on a full disk"
assert_eq "$(ls /sys/fs/pstore | tr '\n' ' ')" "dmesg-efi-171234567800001 vellkor_s3oops-efi-171234567800002 " \
  "pstore records kept"
assert_eq "$(cat "$mod_logs/vellkor_event.log")" "event" "module log kept"
assert_eq "$(cat "$rescuer")" "rescuer" "rescuer log kept"
for copy in "$entry/pstore/dmesg" "$entry/vellkor_event.log" "$entry/vellkor_rescurer_log"; do
  [ ! -s "$copy" ] || fail "$copy holds data on a full disk"
done

# 2. Room again; the flag could not be set, so the boot is still dirty and
# the kept evidence is collected, then removed.
make_room
run_daemon -c "$WORK/config.toml"
assert_eq "$RC" 0 "exit status of the second run (stderr: $ERR)"
assert_eq "$OUT" "log root \"$log_root\"
created vellkor_log_dir $mod_logs
lastboot[$old_flag] is dirty
log entry: $entry
collected vellkor logs
collected vellkor rescuer log
cleaned pstore
cleaned vellkor logs
apply parameters for module[vellkor]
cleaned vellkor lastlog
$enabled_line" "messages of the run with room"
assert_eq "$(cat "$entry/pstore/dmesg")" "pstore dump at 1712345678 (2024-04-05T19:34:38+0000)
Panic" "dmesg saved by the next run"
assert_eq "$(cat "$entry/vellkor_event.log")" "event"
assert_eq "$(cat "$entry/vellkor_rescurer_log")" "rescuer"
assert_eq "$(ls -A /sys/fs/pstore)" "" "pstore cleared once saved"
assert_no_path "$mod_logs/vellkor_event.log"
assert_no_path "$rescuer"

# 3. Full again, but the evidence cannot be read: an unknown back end, and a
# FIFO as module log and as rescuer log. Cleared as before. The entry goes
# first, so that its report cannot reuse the room of the earlier one.
rm -r "$entry"
set_flag "$log_root" "$old_flag"
printf 'Panic 2\n' >/sys/fs/pstore/dmesg-efi-171234567900001
mkfifo "$mod_logs/vellkor_pipe.log" "$rescuer"
use_backend EFI
fill_up
run_daemon -c "$WORK/config.toml"
assert_eq "$RC" 0 "exit status of the third run (stderr: $ERR)"
assert_eq "$OUT" "log root \"$log_root\"
created vellkor_log_dir $mod_logs
lastboot[$old_flag] is dirty
log entry: $entry
collect pstore error: unsupported pstore backend
write log error: $no_space
cannot set 'dirty-boot' flag: $no_space
cleaned pstore
cleaned vellkor logs
apply parameters for module[vellkor]
cleaned vellkor lastlog
$enabled_line" "messages of the run with unreadable evidence"
assert_eq "$(ls -A /sys/fs/pstore)" "" "pstore cleared"
assert_no_path "$mod_logs/vellkor_pipe.log"
assert_no_path "$rescuer"

# The work directory can only be removed once the small file system is gone.
umount "$small"
