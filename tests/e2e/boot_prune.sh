#!/usr/bin/env bash
# Pruning of the log root: the ten greatest entry names stay, a new entry
# counts, links are removed without touching their targets, a failed removal
# is printed and the walk goes on, and nothing that is not a log entry is
# removed, not even in a log root of "/var/log", however spelled. The entry
# this run made stays even when a clock behind at boot gives it the least
# name, and when the clock is stepped before the pruning.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/boot.sh"
enter_namespace
boot_fixtures

root="$WORK/log"
write_config "$WORK/config.toml" "$root"

# Eleven entries, a foreign directory, a file, a link to a directory outside
# and an old entry that holds a mount point, so that its removal fails.
for day in 01 02 03 04 05 06 07 08 09 10 11; do
  mkdir -p "$root/2024-01-${day}T08:00:00+0000"
  echo '{}' >"$root/2024-01-${day}T08:00:00+0000/log.json"
done
mkdir -p "$root/journal" "$root/2001-01-01T00:00:00+0000.bak" "$WORK/target"
echo keep >"$WORK/target/keep.txt"
ln -s "$WORK/target" "$root/2000-01-01T00:00:00+0000"
echo note >"$root/1990-01-01T00:00:00+0000"
mkdir -p "$root/1999-01-01T00:00:00+0000/busy"
empty_tmpfs "$root/1999-01-01T00:00:00+0000/busy"
set_flag "$root" "$NOW"

run_daemon -c "$WORK/config.toml"
assert_eq "$RC" 0 "status [$ERR]"
expected_removals="removed \"$root/2024-01-01T08:00:00+0000\"
removed \"$root/2000-01-01T00:00:00+0000\"
cannot remove \"$root/1999-01-01T00:00:00+0000\": Device or resource busy (os error 16)"
assert_eq "$(grep -E '^(removed|cannot remove) ' <<<"$OUT")" "$expected_removals"
for day in 02 03 04 05 06 07 08 09 10 11; do
  assert_file "$root/2024-01-${day}T08:00:00+0000/log.json"
done
assert_no_path "$root/2024-01-01T08:00:00+0000"
assert_no_path "$root/2000-01-01T00:00:00+0000"
assert_eq "$(cat "$WORK/target/keep.txt")" keep "the link's target stays"
[ -d "$root/journal" ] && [ -d "$root/2001-01-01T00:00:00+0000.bak" ] || fail "a foreign directory was removed"
assert_file "$root/1990-01-01T00:00:00+0000"
assert_file "$root/dirty-boot"
umount "$root/1999-01-01T00:00:00+0000/busy"
rm -rf "${root:?}/1999-01-01T00:00:00+0000"

# Ten old entries and a dirty boot: the new entry is the eleventh, so the
# oldest goes.
write_proc_stat 1710000000 # 2024-03-09T16:00:00+0000
set_flag "$root" "$NOW"
run_daemon -c "$WORK/config.toml"
assert_eq "$RC" 0
assert_line "$OUT" "log entry: $root/2024-03-09T16:00:00+0000"
assert_eq "$(grep -E '^(removed|cannot remove) ' <<<"$OUT")" "removed \"$root/2024-01-02T08:00:00+0000\""
assert_eq "$(find "$root" -mindepth 1 -maxdepth 1 -name '20??-*' -type d | wc -l)" 11 "ten entries and one foreign directory"

# A log root of "/var/log" keeps its mode and all of its other directories.
# (/var/log is a private overlay here; the real one is never written.)
for day in 01 02 03 04 05 06 07 08 09 10 11; do
  mkdir -p "/var/log/2024-01-${day}T08:00:00+0000"
done
mkdir -p /var/log/zz-foreign
before_mode=$(stat -c %a /var/log)
before_dirs=$(find /var/log -mindepth 1 -maxdepth 1 -type d ! -name '2024-01-*' | sort)
write_config "$WORK/var-log.toml" /var/log
set_flag /var/log "2024-03-09T16:00:00+0000"
run_daemon -c "$WORK/var-log.toml"
assert_eq "$RC" 0 "status with /var/log [$ERR]"
assert_eq "$(head -n 1 <<<"$OUT")" 'log root "/var/log"'
assert_eq "$(grep -E '^(removed|cannot remove) ' <<<"$OUT")" 'removed "/var/log/2024-01-01T08:00:00+0000"'
assert_eq "$(stat -c %a /var/log)" "$before_mode" "/var/log keeps its mode"
assert_eq "$(find /var/log -mindepth 1 -maxdepth 1 -type d ! -name '2024-01-*' | sort)" "$before_dirs" \
  "the other directories of /var/log"

# A clock behind at boot names the new entry below ten newer ones: the entry
# this run has just made stays, with the nine greatest others.
behind="$WORK/behind"
for day in 01 02 03 04 05 06 07 08 09 10; do
  mkdir -p "$behind/2030-01-${day}T08:00:00+0000"
done
write_config "$WORK/behind.toml" "$behind"
write_proc_stat 946684800 # 2000-01-01T00:00:00+0000
set_flag "$behind" "2030-01-10T08:00:00+0000"
run_daemon -c "$WORK/behind.toml"
assert_eq "$RC" 0 "status with the clock behind [$ERR]"
assert_line "$OUT" "log entry: $behind/2000-01-01T00:00:00+0000"
assert_eq "$(grep -E '^(removed|cannot remove) ' <<<"$OUT")" "removed \"$behind/2030-01-01T08:00:00+0000\""
assert_file "$behind/2000-01-01T00:00:00+0000/log.json"
assert_eq "$(find "$behind" -mindepth 1 -maxdepth 1 -type d | wc -l)" 10 "ten entries stay"

# The clock is stepped while the reporters run (time synchronisation putting
# right a clock that was behind at boot), and the boot time moves with it: the
# entry this run made still stays, with its report and its crash record, and
# the oldest of the ten others goes.
stepped="$WORK/stepped"
for day in 01 02 03 04 05 06 07 08 09 10; do
  mkdir -p "$stepped/2030-01-${day}T08:00:00+0000"
done
mkdir -p "$WORK/step-reporters"
cat >"$WORK/step-reporters/step-clock" <<REPORTER
#!/usr/bin/env bash
printf 'cpu  100 0 100 700 100 0 0 0 0 0\nbtime 1900000000\n' >"$WORK/proc_stat"
REPORTER
chmod +x "$WORK/step-reporters/step-clock"
write_config "$WORK/stepped.toml" "$stepped" "$WORK/step-reporters"
write_proc_stat 946684800 # 2000-01-01T00:00:00+0000
printf 'oops' >/sys/fs/pstore/dmesg-efi-171234567800001
set_flag "$stepped" "2030-01-10T08:00:00+0000"
run_daemon -c "$WORK/stepped.toml"
assert_eq "$RC" 0 "status with the clock stepped [$ERR]"
assert_line "$OUT" "log entry: $stepped/2000-01-01T00:00:00+0000"
assert_eq "$(grep -E '^(removed|cannot remove) ' <<<"$OUT")" "removed \"$stepped/2030-01-01T08:00:00+0000\""
assert_file "$stepped/2000-01-01T00:00:00+0000/log.json"
assert_contains "$(cat "$stepped/2000-01-01T00:00:00+0000/pstore/dmesg")" oops
assert_line "$OUT" "cleaned pstore"
assert_flag "$stepped" "2030-03-17T17:46:40+0000"
assert_eq "$(find "$stepped" -mindepth 1 -maxdepth 1 -type d | wc -l)" 10 "ten entries stay"
write_proc_stat 1710000000

# However "/var/log" is spelled, it keeps its mode; the "log root" line shows
# the text as configured. That holds also through directories that the run
# itself creates on the way (a first run), and through one that exists.
chmod 0755 /var/log
ln -s /var/log "$WORK/var-log-link"
rm -rf /var/log/vell-kor /var/log/a
mkdir -p /var/log/apt
for spelling in /var/log/ //var/log /var//log /var/log/. "$WORK/var-log-link" \
  /var/log/vell-kor/.. /var/log/a/b/../.. /var/log/apt/..; do
  write_config "$WORK/spelled.toml" "$spelling"
  run_daemon -c "$WORK/spelled.toml"
  assert_eq "$RC" 0 "status with $spelling [$ERR]"
  assert_eq "$(head -n 1 <<<"$OUT")" "log root \"$spelling\""
  assert_eq "$(stat -c %a /var/log)" 755 "/var/log keeps its mode when spelled $spelling"
done
