#!/usr/bin/env bash
# A dirty boot: the entry named by the boot time, log.json written compact
# and whole before the reporters run, and every reporter run with the path of
# log.json as its one argument, whatever the reporter's or the log root's
# path holds; each reporter's end is printed.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/boot.sh"
enter_namespace
boot_fixtures

# Spaces, an apostrophe and a command substitution in both paths: nothing in
# them may be run or split by bash.
root="$WORK/logs \$(touch pwned) it's"
reporters="$WORK/report ers"
mkdir -p "$reporters"
reporter()
{
  printf '#!/usr/bin/env bash\n%s\n' "$2" >"$reporters/$1"
  chmod "${3:-0755}" "$reporters/$1"
}
reporter exit3 'echo "exit3 saw $#: $1"; exit 3'
reporter killed 'kill -KILL $$'
reporter not_executable 'exit 0' 0644
odd="it's a \$(touch pwned) \`id\` reporter"
reporter "$odd" "printf '%s\n' \"\$#\" \"\$1\" >'$WORK/received-args'; cp -- \"\$1\" '$WORK/received.json'"
mkdir "$reporters/subdir"

write_config "$WORK/config.toml" "$root" "$reporters"
set_flag "$root" "2023-11-13T22:13:20+0000"
cd "$WORK"
run_daemon -c "$WORK/config.toml"
assert_eq "$RC" 0 "status [$ERR]"

quoted_root="\"$WORK/logs \$(touch pwned) it\\'s\""
entry="$root/$NOW"
assert_eq "$(head -n 1 <<<"$OUT")" "log root $quoted_root"
assert_line "$OUT" "lastboot[2023-11-13T22:13:20+0000] is dirty"
assert_line "$OUT" "log entry: $entry"
[ -d "$entry" ] || fail "no log entry"
assert_eq "$(stat -c %a "$entry")" 700 "entry mode"

# log.json: one compact JSON object without a trailing newline.
assert_file "$entry/log.json"
assert_eq "$(jq -r type "$entry/log.json")" object
assert_eq "$(wc -l <"$entry/log.json")" 0 "log.json holds no newline"
assert_eq "$(head -c 2 "$entry/log.json")" '{"' "log.json is compact"

# Every regular file ran; the subdirectory did not.
quoted_reporters="\"$reporters"
assert_line "$OUT" "exit3 saw 1: $entry/log.json"
assert_line "$OUT" "reporter $quoted_reporters/exit3\" exited: exit status: 3"
assert_line "$OUT" "reporter $quoted_reporters/killed\" exited: signal: 9 (SIGKILL)"
assert_line "$OUT" "reporter $quoted_reporters/not_executable\" exited: exit status: 126"
assert_line "$OUT" "reporter $quoted_reporters/it\\'s a \$(touch pwned) \`id\` reporter\" exited: exit status: 0"
assert_eq "$(grep -c '^reporter ' <<<"$OUT")" 4 "reporter lines"
# A reporter's own output comes before the line of its end.
[ "$(line_number "$OUT" "exit3 saw 1: $entry/log.json")" -lt \
  "$(line_number "$OUT" "reporter $quoted_reporters/exit3\" exited: exit status: 3")" ] ||
  fail "reporter output after its exit line: [$OUT]"

# The odd reporter got exactly the document path, and the whole document.
assert_eq "$(cat "$WORK/received-args")" "1
$entry/log.json"
cmp -s "$WORK/received.json" "$entry/log.json" || fail "reporter saw another log.json"
assert_no_path "$WORK/pwned"
assert_flag "$root" "$NOW"

# A reporters directory that does not exist: no message, the run goes on.
rm -rf "${entry:?}"
set_flag "$root" "2023-11-13T22:13:20+0000"
write_config "$WORK/missing.toml" "$root" "$WORK/no such dir"
run_daemon -c "$WORK/missing.toml"
assert_eq "$RC" 0
assert_file "$entry/log.json"
assert_no_line_starting "$OUT" "reporter "
assert_no_line_starting "$OUT" "failed to run reporter"
assert_flag "$root" "$NOW"

# bash not found through PATH: each reporter gets a failure line, its path
# in plain form, and the run goes on.
rm -rf "${entry:?}"
set_flag "$root" "2023-11-13T22:13:20+0000"
RC=0
PATH="$WORK/empty-path" "$BIN" -c "$WORK/config.toml" >"$WORK/stdout" 2>"$WORK/stderr" || RC=$?
OUT=$(cat "$WORK/stdout")
assert_eq "$RC" 0 "status without bash [$(cat "$WORK/stderr")]"
assert_line "$OUT" "failed to run reporter $reporters/exit3: No such file or directory (os error 2)"
assert_line "$OUT" "failed to run reporter $reporters/$odd: No such file or directory (os error 2)"
assert_eq "$(grep -c '^failed to run reporter ' <<<"$OUT")" 4 "failure lines"
assert_no_line_starting "$OUT" "reporter "
assert_flag "$root" "$NOW"
