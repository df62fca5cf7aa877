#!/usr/bin/env bash
# Helpers shared by the scenarios that run the boot-event flow.
# Source after common.sh and enter_namespace.

# The fixed boot time of the scenarios: 2023-11-14T22:13:20+0000.
BTIME=1700000000
NOW=2023-11-14T22:13:20+0000

# boot_fixtures: a fixed /proc/stat, and private copies of every real place
# that the flow's clean-up writes to (pstore, module parameters, /var/log),
# so that no run touches the machine.
boot_fixtures()
{
  fixed_proc_stat "$BTIME"
  empty_tmpfs /sys/fs/pstore
  empty_tmpfs /sys/module
  writable_overlay /var/log
}

# write_config FILE LOG_ROOT [REPORTERS]: a configuration without monitor
# settings, so every run ends after the flow.
write_config()
{
  local file=$1 root=$2 reporters=${3:-$WORK/no-reporters}
  cat >"$file" <<TOML
log_root_path = '''$root'''
reporters = '''$reporters'''
pstore_backend = "efi"
TOML
}

# set_flag ROOT TEXT: writes the dirty-boot flag as the daemon leaves it.
set_flag()
{
  mkdir -p "$1"
  printf '%s' "$2" >"$1/dirty-boot"
}

# assert_flag ROOT TEXT: the flag holds exactly TEXT, without a newline.
assert_flag()
{
  assert_eq "$(od -An -c "$1/dirty-boot")" "$(printf '%s' "$2" | od -An -c)" "dirty-boot content"
}

# assert_line TEXT LINE: TEXT holds LINE as a whole line.
assert_line()
{
  grep -Fxq -- "$2" <<<"$1" || fail "line [$2] not in output [$1]"
}

# assert_no_line_starting TEXT PREFIX: no line of TEXT begins with PREFIX.
assert_no_line_starting()
{
  if awk -v p="$2" 'index($0, p) == 1 { found = 1 } END { exit !found }' <<<"$1"; then
    fail "a line starting with [$2] in output [$1]"
  fi
}

# line_number TEXT LINE: the number of the first line equal to LINE.
line_number()
{
  grep -Fxn -- "$2" <<<"$1" | head -n 1 | cut -d: -f1
}
