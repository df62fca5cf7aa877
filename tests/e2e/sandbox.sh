#!/usr/bin/env bash
# -t builds the test sandbox in the temporary directory: regular files and
# directories are copied, links are not; a test directory that cannot be
# copied gives no sandbox and no message.
source "$(dirname "$0")/lib/common.sh"

src="$WORK/testdir"
mkdir -p "$src/var/log/nested"
printf 'data' >"$src/var/log/nested/file.txt"
chmod 0640 "$src/var/log/nested/file.txt"
ln -s /etc/passwd "$src/link"
mkfifo "$src/fifo"

# -T without monitor settings returns at once and leaves the sandbox behind.
run_daemon -T -t "$src" -c "$WORK/none.toml"
assert_eq "$RC" 0
sandbox=$(sed -n 's/^created sandbox //p' "$WORK/stdout")
[ -n "$sandbox" ] || fail "no 'created sandbox' line in [$OUT]"
case "$sandbox" in
  "$TMPDIR"/tessard-sandbox-*-*) ;;
  *) fail "sandbox $sandbox is not in TMPDIR" ;;
esac
assert_eq "$(cat "$sandbox/var/log/nested/file.txt")" data
assert_eq "$(stat -c %a "$sandbox/var/log/nested/file.txt")" 640 "permission bits are copied"
assert_no_path "$sandbox/link"
assert_no_path "$sandbox/fifo"

# A missing test directory: no sandbox line, test mode goes on silently.
run_daemon -T -t "$WORK/does-not-exist" -c "$WORK/none.toml"
assert_eq "$RC" 0
assert_eq "$OUT" ""

# A test directory that contains the temporary directory is copied without
# copying the sandbox into itself.
mkdir -p "$WORK/outer/tmp"
printf 'x' >"$WORK/outer/a.txt"
TMPDIR="$WORK/outer/tmp" run_daemon -T -t "$WORK/outer" -c "$WORK/none.toml"
assert_eq "$RC" 0
sandbox=$(sed -n 's/^created sandbox //p' "$WORK/stdout")
[ -n "$sandbox" ] || fail "no sandbox for a test directory holding TMPDIR: [$OUT] [$ERR]"
assert_eq "$(cat "$sandbox/a.txt")" x
assert_no_path "$sandbox/tmp/$(basename "$sandbox")"
