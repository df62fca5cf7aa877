#!/usr/bin/env bash
# The dirty-boot flag survives a crash at any moment: runs killed with
# SIGKILL at random times never leave it empty or half written.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/boot.sh"
enter_namespace
boot_fixtures

root="$WORK/log"
write_config "$WORK/config.toml" "$root"

# Two boot times five seconds apart: every run is clean and rewrites the
# flag with the other text.
first=1700000000 first_text=2023-11-14T22:13:20+0000
second=1700000005 second_text=2023-11-14T22:13:25+0000
write_proc_stat "$first"
run_daemon -c "$WORK/config.toml"
assert_eq "$RC" 0 "first run [$ERR]"

# The shortest of a few whole runs, in microseconds, bounds the random
# delays: the daemon's run is only part of it, the harness's work the rest.
span=0
for _ in 1 2 3 4 5; do
  start=$(date +%s%6N)
  run_daemon -c "$WORK/config.toml"
  took=$(($(date +%s%6N) - start))
  if [ "$span" -eq 0 ] || [ "$took" -lt "$span" ]; then span=$took; fi
done
[ "$span" -gt 0 ] || span=1000

runs=${VKT_CRASH_RUNS:-300}
killed=0
for ((i = 0; i < runs; i++)); do
  if ((i % 2)); then write_proc_stat "$first"; else write_proc_stat "$second"; fi
  delay=$((RANDOM * RANDOM % (span + 1)))
  "$BIN" -c "$WORK/config.toml" >/dev/null 2>&1 &
  pid=$!
  sleep "$((delay / 1000000)).$(printf '%06d' $((delay % 1000000)))"
  if kill -KILL "$pid" 2>/dev/null; then
    killed=$((killed + 1))
  fi
  wait "$pid" 2>/dev/null || true
  content=$(cat "$root/dirty-boot")
  case "$content" in
    "$first_text" | "$second_text") ;;
    *) fail "run $i (delay ${delay}us): dirty-boot holds [$content]" ;;
  esac
done
echo "$killed of $runs runs killed before their end (one run takes ${span}us)"
[ "$killed" -gt 0 ] || fail "no run was killed; the delays miss the runs"

# A run killed between writing the flag's temporary file and renaming it
# leaves that file; the next run that writes the flag removes it, and only
# regular files of exactly that name form.
run_daemon -c "$WORK/config.toml"
assert_eq "$RC" 0 "run after the kills [$ERR]"
assert_eq "$(find "$root" -maxdepth 1 -name '.dirty-boot.tmp-*' | wc -l)" 0 "temporary files left by killed runs"

printf '%s' "$first_text" >"$root/.dirty-boot.tmp-12345"
mkdir "$root/.dirty-boot.tmp-999"
ln -s "$WORK/elsewhere" "$root/.dirty-boot.tmp-77"
for other in .dirty-boot.tmp- .dirty-boot.tmp-12x .dirty-boot.tmp-1.old .other.tmp-1 .dirty-boot .hidden; do
  printf 'keep' >"$root/$other"
done
run_daemon -c "$WORK/config.toml"
assert_eq "$RC" 0 "run with a leftover [$ERR]"
assert_no_path "$root/.dirty-boot.tmp-12345"
assert_eq "$(cd "$root" && ls -A | grep "^\." | LC_ALL=C sort | tr '\n' ' ')" \
  ".dirty-boot .dirty-boot.tmp- .dirty-boot.tmp-1.old .dirty-boot.tmp-12x .dirty-boot.tmp-77 .dirty-boot.tmp-999 .hidden .other.tmp-1 " \
  "only the leftover temporary file is gone"
