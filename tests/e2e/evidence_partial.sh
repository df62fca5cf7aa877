#!/usr/bin/env bash
# A crash record that cannot be read costs nothing else: the readable records
# of the store are still saved (EFI and ramoops layouts) and the first read
# error is printed. A compressed record the kernel could not inflate is saved
# byte for byte under its own name before the store is cleared.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/boot.sh"
enter_namespace
boot_fixtures
quiet_report_tools

root="$WORK/log"
old_flag=2023-11-01T00:00:00+0000
no_module="cannot create vellkor_log_dir: VELLKOR module not configured, use default log dir /var/log"

# make_unreadable: the record the store lists first becomes a regular file
# whose read fails with EIO (this shell's memory at address 0), so every
# readable record is listed after it. Prints its name.
make_unreadable()
{
  local first
  first=$(ls -U /sys/fs/pstore | head -n 1)
  mount --bind "/proc/$$/mem" "/sys/fs/pstore/$first"
  printf '%s' "$first"
}

# expected_messages ENTRY LAST: the lines of a dirty boot without a module
# that makes ENTRY, ending with LAST.
expected_messages()
{
  printf '%s\n' "log root \"$root\"" "$no_module" "lastboot[$old_flag] is dirty" "log entry: $1" "$2"
}
unreadable_error="collect pstore error: Input/output error (os error 5)"

# run_dirty BACKEND BTIME: a dirty boot with that back end and boot time.
run_dirty()
{
  write_config "$WORK/config.toml" "$root"
  sed -i "s/^pstore_backend = .*/pstore_backend = \"$1\"/" "$WORK/config.toml"
  write_proc_stat "$2"
  set_flag "$root" "$old_flag"
  run_daemon -c "$WORK/config.toml"
  assert_eq "$RC" 0 "exit status with $1 (stderr: $ERR)"
}

# 1. EFI: three records, the first listed unreadable.
printf 'first\n' >/sys/fs/pstore/dmesg-efi-171234567800001
printf 'second\n' >/sys/fs/pstore/dmesg-efi-171234567800002
printf 'oops\n' >/sys/fs/pstore/vellkor_s3oops-efi-171234567800003
bad=$(make_unreadable)
run_dirty efi 1700000000
entry="$root/2023-11-14T22:13:20+0000"
# The bound record cannot be removed, so the clearing stops at once.
assert_eq "$OUT" "$(expected_messages "$entry" "$unreadable_error")" "messages with an unreadable EFI record"
header='pstore dump at 1712345678 (2024-04-05T19:34:38+0000)'
declare -A types=()
for name in dmesg-efi-171234567800001 dmesg-efi-171234567800002 vellkor_s3oops-efi-171234567800003; do
  [ "$name" != "$bad" ] || continue
  types[${name%%-*}]=1
  assert_contains "$(cat "$entry/pstore/${name%%-*}")" "$header"$'\n'"$(cat "/sys/fs/pstore/$name")" \
    "readable record $name saved"
done
assert_eq "$(ls "$entry/pstore" | tr '\n' ' ')" "$(printf '%s\n' "${!types[@]}" | sort | tr '\n' ' ')" \
  "one file per type of the readable records"
umount "/sys/fs/pstore/$bad"
rm -f /sys/fs/pstore/*

# 2. ramoops: three records, the first listed unreadable; the others go to
# dmesg.txt in listing order.
printf 'console\n' >/sys/fs/pstore/console-ramoops-0
printf 'panic 0\n' >/sys/fs/pstore/dmesg-ramoops-0
printf 'panic 1' >/sys/fs/pstore/dmesg-ramoops-1
bad=$(make_unreadable)
expected=""
for name in $(ls -U /sys/fs/pstore); do
  [ "$name" == "$bad" ] || expected+="$(cat "/sys/fs/pstore/$name")"$'\n'
done
run_dirty ramoops 1700100000
entry="$root/2023-11-16T02:00:00+0000"
assert_eq "$OUT" "$(expected_messages "$entry" "$unreadable_error")" "messages with an unreadable ramoops record"
printf '%s' "$expected" | cmp -s - "$entry/pstore/dmesg.txt" ||
  fail "dmesg.txt holds [$(cat -A "$entry/pstore/dmesg.txt")], expected [$expected]"
umount "/sys/fs/pstore/$bad"
rm -f /sys/fs/pstore/*

# 3. EFI with a compressed record the kernel could not inflate: saved as it
# is beside the readable record, listed in the report, then cleared.
printf 'readable\n' >/sys/fs/pstore/dmesg-efi-171234567800001
printf 'x\234\313H\315\311\311\a\000\006,\002\025' >/sys/fs/pstore/dmesg-efi-171234567800002.enc.z
cp /sys/fs/pstore/dmesg-efi-171234567800002.enc.z "$WORK/compressed"
run_dirty efi 1700200000
entry="$root/2023-11-17T05:46:40+0000"
assert_eq "$OUT" "$(expected_messages "$entry" "cleaned pstore")" "messages with a compressed record"
assert_eq "$(ls "$entry/pstore" | tr '\n' ' ')" "dmesg dmesg-efi-171234567800002.enc.z " "saved files"
cmp -s "$WORK/compressed" "$entry/pstore/dmesg-efi-171234567800002.enc.z" || fail "compressed record not byte for byte"
assert_eq "$(cat "$entry/pstore/dmesg")" "$header"$'\nreadable'
jq -e '.pstore_logs | has("pstore_dmesg-efi-171234567800002.enc.z") and has("pstore_dmesg")' \
  "$entry/log.json" >/dev/null || fail "pstore_logs lacks a saved file: $(jq -c .pstore_logs "$entry/log.json")"
assert_eq "$(ls -A /sys/fs/pstore)" "" "store cleared once saved"
