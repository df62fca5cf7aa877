#!/usr/bin/env bash
# The command line: usage, and malformed command lines ending with status 101.
source "$(dirname "$0")/lib/common.sh"

expected_usage=$(printf '%s\n' \
  "new-tessard (simple) - Usage:" "" \
  "    new-tessard [option] [config-file]" "" \
  "Options:" "" \
  $'  -c <FILE> \tConfigure file path.' \
  $'  -d\t\tDisk check.' \
  $'  -t <TESTDIR> \tRun in test mode: File copied from testdir, and print the log instead of report.' \
  $'  -T\t\tRun Processes Monitor only.' \
  $'  -D\t\tDebug Mode.' \
  $'  -h\t\tPrint this message.' "")

run_daemon -h
assert_eq "$RC" 0 "-h exit status"
# $(...) strips trailing newlines, so compare the raw bytes too.
assert_eq "$(od -c "$WORK/stdout" | tail -n 2 | head -n 1 | awk '{print $NF}')" '\n'
assert_eq "$OUT" "$expected_usage" "usage text"
assert_eq "$(wc -l <"$WORK/stdout")" 13 "usage line count"

# -h hides every error after it; an error before it wins.
run_daemon -h --bogus
assert_eq "$RC" 0 "-h before an unknown argument"
run_daemon -x -h
assert_eq "$RC" 101 "unknown argument before -h"
assert_eq "$ERR" "unknown argument -x"

while IFS='|' read -r args message; do
  # shellcheck disable=SC2086
  run_daemon $args
  assert_eq "$RC" 101 "status of [$args]"
  assert_eq "$ERR" "$message" "message of [$args]"
  assert_eq "$OUT" "" "stdout of [$args]"
done <<'CASES'
--help|unknown argument --help
-cfile|unknown argument -cfile
config.toml|unknown argument config.toml
-x|unknown argument -x
-c|expected a file
-D -t|expected a file
CASES

# An argument that is not valid UTF-8 is fatal too.
run_daemon -c $'\xff'
assert_eq "$RC" 101 "invalid UTF-8 argument"

# The program name is one of the arguments: through a link named with the
# byte 0xFF even a valid command line ends the same way.
ln -s "$BIN" "$WORK/tess"$'\xff'
set +e
"$WORK/tess"$'\xff' -D -T >"$WORK/stdout" 2>"$WORK/stderr"
RC=$?
set -e
assert_eq "$RC" 101 "program name that is not valid UTF-8"
assert_contains "$(cat "$WORK/stderr")" 'argument is not valid UTF-8: "' "program name message"
assert_contains "$(cat "$WORK/stderr")" 'tess\xFF"' "program name message"
assert_eq "$(cat "$WORK/stdout")" "" "nothing runs"
