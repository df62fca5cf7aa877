#!/usr/bin/env bash
# The report of a dirty boot, printed by a test-mode run: machine facts from
# fixtures mounted over /proc, /sys, /etc and /var/log and from fake tools,
# the previous boot's journal times and logs, the crash records and module
# logs collected from the sandbox, and the event type (a type word from the
# module's event log, "unknown" when its time does not match, "panic" with
# a crash record that holds something, not with the empty dmesg.txt of a
# ramoops boot without records).
source "$(dirname "$0")/lib/common.sh"
enter_namespace

# --- the machine ------------------------------------------------------------

fixed_proc_stat 1700000000

# A locale with a decimal comma, inherited as a service inherits the system's
# (only where its source is installed; elsewhere the C locale stays).
mkdir -p "$WORK/locale"
if localedef -i de_DE -f UTF-8 "$WORK/locale/de_DE.UTF-8" >/dev/null 2>&1; then
  export LOCPATH="$WORK/locale" LANG=de_DE.UTF-8
fi

printf 'processor\t: 0\nvendor_id\t: GenuineTest\ncpu family\t: 6\nmodel name\t: Test CPU @ 2.00GHz\n' >"$WORK/cpuinfo"
printf 'MemTotal:       16309248 kB\nMemFree:         1000000 kB\n' >"$WORK/meminfo"
printf 'Linux version 6.6.0-test (builder@test) (gcc 12) #1 SMP\n' >"$WORK/version"
bind_mount "$WORK/cpuinfo" /proc/cpuinfo
bind_mount "$WORK/meminfo" /proc/meminfo
bind_mount "$WORK/version" /proc/version

# A fresh /sys holding only what the report reads.
empty_tmpfs /sys
mkdir -p /sys/class/dmi/id /sys/class/power_supply/AC /sys/class/power_supply/BAT0 \
  /sys/class/power_supply/BAT1 /sys/module/vellkor /sys/fs/pstore
printf '1.07.0\n' >/sys/class/dmi/id/bios_version
printf 'Test BIOS\n' >/sys/class/dmi/id/bios_vendor
printf 'Test Boards\n' >/sys/class/dmi/id/board_vendor
: >/sys/class/dmi/id/board_name
printf 'Test Book 14\n' >/sys/class/dmi/id/product_name
printf 'Test Inc.\n' >/sys/class/dmi/id/sys_vendor
printf '1\n' >/sys/class/power_supply/AC/online
printf '87\n' >/sys/class/power_supply/BAT0/capacity
printf '1.4.0\n' >/sys/module/vellkor/version

writable_overlay /etc
printf '[Version]\nMajorVersion=25\nOsBuild=21000.100\n' >/etc/os-version

empty_tmpfs /var/log
printf '[    10.000] X.Org X Server 1.21\n\n[    11.000] (EE) failure\n' >/var/log/Xorg.0.log.old
printf '2024-01-01 10:00:00 install a:amd64 <none> 1.0\n' >/var/log/dpkg.log

# --- fake tools ---------------------------------------------------------------

fake_tool uname 'case "$1" in -r) echo 6.6.0-test ;; -v) echo "#1 SMP PREEMPT_DYNAMIC Test" ;; -m) echo x86_64 ;; esac'
fake_tool busctl 'echo "b false"'
fake_tool dkms 'echo "vellkor/1.4.0, 6.6.0-test, x86_64: installed"'
fake_tool lspci 'printf "00:02.0 VGA compatible controller: Test Graphics\n00:1f.6 Ethernet controller: Test Ethernet\n00:14.0 USB controller: Test USB\n"'
fake_tool dmidecode '
case "$*" in
  "-s system-uuid") echo 4c4c4544-0042-3510-8052-b4c04f4e3732 ;;
  "-t 3") printf "# dmidecode 3.4\nChassis Information\n\tManufacturer: Test\n\tType: Mini Tower\n\tLock: Not Present\n" ;;
  "-t memory")
    for m in "8 GB:Samsung:0001:M471A1K43DB1-CWE" "16 GB:Micron:0002:4ATF1G64HZ-3G2E2"; do
      IFS=: read -r size maker serial part <<<"$m"
      printf "Memory Device\n\tSize: %s\n\tType: DDR4\n\tSpeed: 3200 MT/s\n\tManufacturer: %s\n" "$size" "$maker"
      printf "\tSerial Number: %s\n\tPart Number: %s\n\tConfigured Memory Speed: 2933 MT/s\n" "$serial" "$part"
      printf "\tError Correction Type: None\n"
    done ;;
esac'
fake_tool dpkg '
case "$2" in
  lmx-kwin|kwin-x11|kwin-wayland) v=5.27.2-1 ;;
  lumora-kwin-x11) v=5.27.2-lumora1 ;;
  xserver-xorg|xserver-xorg-input-all) v=1:7.7+23 ;;
  xserver-xorg-core) v=2:21.1.7-3 ;;
  systemd) v=252.22-1 ;;
  vell-kor-tessard) v=0.1.0 ;;
  *) echo "dpkg-query: package $2 is not installed" >&2; exit 1 ;;
esac
printf "Package: %s\nStatus: install ok installed\nVersion: %s\n" "$2" "$v"'
# The previous boot ran from 1699990000 to 1699990100.5; this one began at
# 1700000001.
fake_tool journalctl '
case "$*" in
  "--list-boots -n 2 -o json")
    echo "[{\"index\":-1,\"boot_id\":\"aa\",\"first_entry\":1699990000000000,\"last_entry\":1699990100500000},{\"index\":0,\"boot_id\":\"bb\",\"first_entry\":1700000001000000,\"last_entry\":1700000050000000}]" ;;
  "--list-boots -n 1 -o json")
    echo "[{\"index\":0,\"boot_id\":\"bb\",\"first_entry\":1700000001000000,\"last_entry\":1700000050000000}]" ;;
  "--quiet -b -1 -n 1 -o short-monotonic") echo "[  100.500000] host kernel: reboot: Power down" ;;
  "-q -k -b -1 -n 200 -o short-monotonic") printf "[    0.000000] host kernel: Linux version 6.6.0\n[  100.400000] host kernel: sysrq: Trigger a crash\n" ;;
  "-q -k -b -1 -o short-monotonic") printf "[    0.000000] host kernel: Linux version 6.6.0\n[    0.000100] host kernel: Command line: ro\n" ;;
  "-q -b -1 -n 100 -o short-monotonic") echo "[   99.000000] host systemd[1]: Stopping session" ;;
  "-q -b -1 -t kwin_x11 -n 200 -o short-monotonic") echo "[   50.000000] host kwin_x11[900]: ok" ;;
  "-q -b -1 -t lmq-lock -n 100 -o short-monotonic") echo "[   60.000000] host lmq-lock[901]: locked" ;;
esac'

# --- the run ------------------------------------------------------------------

cat >"$WORK/config.toml" <<TOML
log_root_path = "$WORK/logroot"
reporters = "$WORK/reporters"
pstore_backend = "efi"
TOML

# make_testdir EVENT_LOG_LINE: a test directory with a dirty flag, module
# logs and an empty crash-record directory.
make_testdir()
{
  rm -rf "$WORK/testdir"
  local t="$WORK/testdir"
  mkdir -p "$t/$WORK/logroot" "$t/sys/fs/pstore" "$t/var/log"
  printf '2023-11-14T00:00:00+0000' >"$t/$WORK/logroot/dirty-boot"
  printf '[   10.000000] [vellkor] loaded\n%s\n\n' "$1" >"$t/var/log/vellkor_event.log"
  printf 'oops 1\n\noops 2\r\n' >"$t/var/log/vellkor_oops.log"
  # A name that bash would run if it reached a command line unquoted; more
  # than 5000 lines, so head and tail take its excerpt.
  seq 1 5001 >"$t/var/log/vellkor_\$(touch ran).log"
  # 6000 lines with a block of NUL bytes, what a power loss leaves, near the
  # start and another near the end; head and tail take 200 lines each.
  { seq 1 10; head -c 4096 /dev/zero; echo; seq 11 5988; head -c 4096 /dev/zero; echo; seq 5989 5998; } \
    >"$t/var/log/vellkor_oops_nul.log"
  printf 'not a module log\n' >"$t/var/log/other.log"
}

# report_of_run: runs the daemon in test mode from $WORK/cwd and leaves the
# printed report in $WORK/report.json.
report_of_run()
{
  mkdir -p "$WORK/cwd"
  before=$(date +%s)
  pushd "$WORK/cwd" >/dev/null
  run_daemon -c "$WORK/config.toml" -t "$WORK/testdir"
  popd >/dev/null
  after=$(date +%s)
  assert_eq "$RC" 0 "exit status (stderr: $ERR)"
  sed -n '/^{$/,/^}$/p' "$WORK/stdout" >"$WORK/report.json"
  jq -e 'type == "object"' "$WORK/report.json" >/dev/null || fail "no report printed: [$OUT]"
  assert_no_path "$WORK/cwd/ran"
}

# expect_key KEY JSON: the report's member KEY equals JSON.
expect_key()
{
  expect_value ".[\"$1\"]" "$2"
}

# expect_value FILTER JSON: the value that FILTER picks from the report
# equals JSON.
expect_value()
{
  local got want
  got=$(jq -cS "$1" "$WORK/report.json")
  want=$(jq -cS . <<<"$2")
  assert_eq "$got" "$want" "value of $1"
}

# Without crash records the event log's type word counts: its time, 100.25,
# lies within 300 seconds of the previous boot's 100 seconds.
make_testdir '[  100.250000] [vellkor] oom: killed task 4242'
report_of_run

expect_key type '"event"'
expect_key kernel '{"release":"6.6.0-test","version":"#1 SMP PREEMPT_DYNAMIC Test","commit_id":null,
  "proc_version":"Linux version 6.6.0-test (builder@test) (gcc 12) #1 SMP","vellkor":"1.4.0"}'
expect_key sys '{"bios_version":"1.07.0","bios_vendor":"Test BIOS","board_vendor":"Test Boards",
  "board_version":null,"board_name":"","chassis_vendor":null,"chassis_version":null,"chassis_type":null,
  "product_name":"Test Book 14","product_family":null,"product_version":null,"sys_vendor":"Test Inc.",
  "os_version":"21000.100","dev_mode":"b false"}'
expect_key machine '{"cpu_name":"Test CPU @ 2.00GHz","cpu_vendor":"GenuineTest","cpu_family":"6",
  "battery":"87","uuid":"4c4c4544-0042-3510-8052-b4c04f4e3732","type":"Mini Tower","arch":"x86_64",
  "vga":"00:02.0 VGA compatible controller: Test Graphics","net":"00:1f.6 Ethernet controller: Test Ethernet",
  "lspci":"00:02.0 VGA compatible controller: Test Graphics\n00:1f.6 Ethernet controller: Test Ethernet\n00:14.0 USB controller: Test USB"}'
expect_key memory '{"manufacturer":"Samsung\n Micron","part_number":"M471A1K43DB1-CWE\n 4ATF1G64HZ-3G2E2",
  "serial_number":"0001\n 0002","size":"8 GB\n 16 GB","speed":"3200 MT/s\n 3200 MT/s","type":"DDR4\n DDR4",
  "memtotal":"15.55 GB"}'
expect_key pkg '{"lmx_kwin":"5.27.2-1","kwin_x11":"5.27.2-lumora1","kwin_wayland":"","xorg":"1:7.7+23",
  "xorg_core":"2:21.1.7-3","systemd":"252.22-1","tessard":"0.1.0",
  "dkms":"vellkor/1.4.0, 6.6.0-test, x86_64: installed"}'
expect_key ts_last_info_raw 1699990100
expect_key ts_last_info_mono 100
expect_key ts_last_boot_raw 1699990000
expect_key dur_last_boot_raw 100
expect_key sys_logs '{"log_kernel":"[    0.000000] host kernel: Linux version 6.6.0\n[  100.400000] host kernel: sysrq: Trigger a crash",
  "log_kernel_head":"[    0.000000] host kernel: Linux version 6.6.0\n[    0.000100] host kernel: Command line: ro",
  "log_sys":"[   99.000000] host systemd[1]: Stopping session",
  "log_xorg":"[    10.000] X.Org X Server 1.21\n[    11.000] (EE) failure",
  "log_dpkg":"2024-01-01 10:00:00 install a:amd64 <none> 1.0","log_dpkg_audit":null,
  "log_kwin_x11":"[   50.000000] host kwin_x11[900]: ok","log_lmx_dock":"",
  "log_lmx_lock":"[   60.000000] host lmq-lock[901]: locked"}'
# The long log's excerpt is the last 500 lines as tail prints them; in the
# one with NUL blocks only the two lines holding them are left out.
expect_value '.vellkor_logs | del(.["vellkor_$(touch ran).log", "vellkor_oops_nul.log"])' '{
  "vellkor_event.log":"[   10.000000] [vellkor] loaded\n[  100.250000] [vellkor] oom: killed task 4242",
  "vellkor_oops.log":"oops 1\noops 2"}'
assert_eq "$(jq -r '.vellkor_logs["vellkor_$(touch ran).log"]' "$WORK/report.json" | md5sum)" \
  "$(seq 4502 5001 | md5sum)" "excerpt of the long module log"
assert_eq "$(jq -r '.vellkor_logs["vellkor_oops_nul.log"]' "$WORK/report.json" | md5sum)" \
  "$({ seq 1 199; seq 5800 5998; } | md5sum)" "excerpt of the long module log with NUL blocks"
expect_key event_type '"oom"'
expect_key ts_boot_raw 1700000001
now=$(jq '.ts_current_raw' "$WORK/report.json")
[ "$now" -ge "$before" ] && [ "$now" -le "$after" ] || fail "ts_current_raw $now not within $before..$after"
assert_eq "$(jq -c 'keys' "$WORK/report.json")" \
  '["dur_last_boot_raw","event_type","kernel","machine","memory","pkg","sys","sys_logs","ts_boot_raw","ts_current_raw","ts_last_boot_raw","ts_last_info_mono","ts_last_info_raw","type","vellkor_logs"]' \
  "the members of the report"
# The journal is asked anew by each step: last, first, the duration's two
# ends, and the duration again for the event log.
assert_eq "$(grep -c -- '--list-boots -n 2 -o json' "$CALLS/journalctl")" 6 "boot list queries"

# An event log whose time is far from the previous boot's duration gives no
# type word.
make_testdir '[  900.000000] [vellkor] oom: killed task 4242'
report_of_run
expect_key event_type '"unknown"'
assert_eq "$(jq 'has("pstore_logs")' "$WORK/report.json")" false

# Crash records make the event a panic whatever the event log says.
make_testdir '[  100.250000] [vellkor] oom: killed task 4242'
printf 'Kernel panic - not syncing: sysrq\n' >"$WORK/testdir/sys/fs/pstore/dmesg-efi-170000000012345"
report_of_run
expect_key pstore_logs '{"pstore_dmesg":"pstore dump at 1700000000 (2023-11-14T22:13:20+0000)\nKernel panic - not syncing: sysrq"}'
expect_key event_type '"panic"'

# The ramoops back end makes dmesg.txt on every dirty boot, a power cut
# included: without a record it stays empty and the event log decides; a
# record makes the event a panic.
sed -i 's/^pstore_backend = "efi"$/pstore_backend = "ramoops"/' "$WORK/config.toml"
make_testdir '[  100.250000] [vellkor] oom: killed task 4242'
report_of_run
expect_key pstore_logs '{"pstore_dmesg.txt":""}'
expect_key event_type '"oom"'

make_testdir '[  100.250000] [vellkor] oom: killed task 4242'
printf 'Kernel panic - not syncing: sysrq\n' >"$WORK/testdir/sys/fs/pstore/dmesg-ramoops-0"
report_of_run
expect_key pstore_logs '{"pstore_dmesg.txt":"Kernel panic - not syncing: sysrq"}'
expect_key event_type '"panic"'
