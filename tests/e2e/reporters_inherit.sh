#!/usr/bin/env bash
# What a reporter inherits from the daemon: the fds the daemon was started
# with, under their own numbers; and no signal set-up at all, neither the
# daemon's nor the one it was started with, so a reporter killed by any
# signal, the C library's own real-time ones included, is printed as killed.
source "$(dirname "$0")/lib/common.sh"
source "$(dirname "$0")/lib/boot.sh"
enter_namespace
boot_fixtures

root="$WORK/log"
reporters="$WORK/reporters"
mkdir -p "$reporters"
reporter()
{
  printf '#!/usr/bin/env bash\n%s\n' "$2" >"$reporters/$1"
  chmod 0755 "$reporters/$1"
}
reporter to_fd3 'echo "to fd 3: $1" >&3'
reporter signals 'exec grep -E "^Sig(Ign|Blk):" /proc/self/status >&3'
reporter rt_signal 'kill -32 $$; exit 0'

write_config "$WORK/config.toml" "$root" "$reporters"
set_flag "$root" "2023-11-13T22:13:20+0000"
# The daemon starts with fd 3 open on a file and SIGUSR1 ignored.
trap '' USR1
run_daemon -c "$WORK/config.toml" 3>"$WORK/fd3"
trap - USR1
assert_eq "$RC" 0 "status [$ERR]"

entry="$root/$NOW"
assert_file "$entry/log.json"
assert_line "$OUT" "reporter \"$reporters/to_fd3\" exited: exit status: 0"
assert_line "$OUT" "reporter \"$reporters/signals\" exited: exit status: 0"
assert_line "$OUT" "reporter \"$reporters/rt_signal\" exited: signal: 32"

fd3=$(cat "$WORK/fd3")
assert_line "$fd3" "to fd 3: $entry/log.json"
assert_line "$fd3" "$(printf 'SigBlk:\t0000000000000000')"
assert_line "$fd3" "$(printf 'SigIgn:\t0000000000000000')"
assert_eq "$(wc -l <"$WORK/fd3")" 3 "lines on fd 3"
