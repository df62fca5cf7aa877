#!/usr/bin/env bash
# Fixtures of the disk-check scenarios; sourced after common.sh and
# enter_namespace. Every fake records its arguments in $CALLS/<tool>.

# The fakes read their canned answers from $WORK.
export WORK

# disk_config: writes $WORK/config.toml (log root $WORK/logroot, reporters in
# $WORK/reporters holding one reporter that records its argument) and creates
# the log root.
disk_config()
{
  mkdir -p "$WORK/logroot" "$WORK/reporters"
  cat >"$WORK/config.toml" <<TOML
log_root_path = "$WORK/logroot"
reporters = "$WORK/reporters"
TOML
  cat >"$WORK/reporters/record.sh" <<SCRIPT
#!/usr/bin/env bash
printf '%s\n' "\$1" >>"$CALLS/reporter"
SCRIPT
  chmod +x "$WORK/reporters/record.sh"
}

# disk_protect_system: keeps the run away from the machine's real files. The
# log root lies in $WORK, but /var/log is emptied all the same; /etc becomes a
# writable overlay for the fixture crypttab; /home (and /data where it exists)
# get a tmpfs, since the speed test writes and removes files there.
disk_protect_system()
{
  empty_tmpfs /var/log
  writable_overlay /etc
  rm -f /etc/crypttab
  empty_tmpfs /home
  if [ -d /data ]; then
    empty_tmpfs /data
  fi
}

# disk_fake_dev: a tmpfs /dev with two disks and their partitions as block
# devices, a link named like a disk, and /dev/null, which bash needs.
disk_fake_dev()
{
  empty_tmpfs /dev
  mknod -m 666 /dev/null c 1 3
  mknod /dev/sda b 8 0
  mknod /dev/sda1 b 8 1
  mknod /dev/nvme0n1 b 259 0
  mknod /dev/nvme0n1p2 b 259 2
  ln -s sda /dev/sdz
}

# disk_fake_tools: fake lsblk, df, dd, smartctl and cryptsetup.
#   lsblk      prints $WORK/lsblk.json
#   df         looks its last argument up in $WORK/df_table, lines of
#              "mount point|free MiB|figures line"
#   dd         behaves like dd towards what stands at of= (excl, nofollow;
#              writes through a link otherwise, but only below /home and
#              /data) and reports 1.0 GB/s for writing, 2.0 GB/s for reading;
#              like dd it writes its figures with a decimal comma (as under a
#              German locale) unless LC_ALL=C is in its environment; while
#              $WORK/dd_io_error exists, writing fails with an I/O error after
#              which the figures of the part copied follow, as dd prints them
#   smartctl   prints $WORK/smartctl/<device name>.json, or fails
#   cryptsetup prints $WORK/crypt/<name>.status, or says inactive; a
#              benchmark prints three lines for the cipher and key size
disk_fake_tools()
{
  # The fake dd chooses its decimal mark from LC_ALL alone, as the daemon must
  # set it for dd; an LC_ALL=C of the calling environment would hide that.
  unset LC_ALL
  mkdir -p "$WORK/smartctl" "$WORK/crypt"
  fake_tool lsblk 'cat "$WORK/lsblk.json"'
  fake_tool df '
mount_point=${!#}
while IFS="|" read -r mp avail figures; do
  if [ "$mp" == "$mount_point" ]; then
    if [ "$2" == "--output=avail" ]; then
      printf "Avail\n%s\n" "$avail"
    else
      printf "Filesystem Mounted on Size Used Avail Use%%\n%s\n" "$figures"
    fi
    exit 0
  fi
done <"$WORK/df_table"
echo "df: $mount_point: No such file or directory" >&2
exit 1'
  fake_tool dd '
for arg in "$@"; do
  case "$arg" in
    if=*) input=${arg#if=} ;;
    of=*) output=${arg#of=} ;;
    iflag=*) iflag=${arg#iflag=} ;;
    oflag=*) oflag=${arg#oflag=} ;;
    conv=*) conv=${arg#conv=} ;;
  esac
done
if [ "$input" == /dev/zero ]; then
  if [ -e "$output" ] || [ -L "$output" ]; then
    echo "something stood at $output" >>"$WORK/dd_found"
    if [[ ",$conv," == *,excl,* ]]; then
      echo "dd: failed to open '\''$output'\'': File exists" >&2
      exit 1
    fi
    if [ -L "$output" ] && [[ ",$oflag," == *,nofollow,* ]]; then
      echo "dd: failed to open '\''$output'\'': Too many levels of symbolic links" >&2
      exit 1
    fi
  fi
  case "$output" in
    /home/* | /data/*) printf "zeros" >"$output" ;;
  esac
  rate="1.0 GB/s"
else
  if [ -L "$input" ] && [[ ",$iflag," == *,nofollow,* ]]; then
    echo "dd: failed to open '\''$input'\'': Too many levels of symbolic links" >&2
    exit 1
  fi
  rate="2.0 GB/s"
fi
point=,
if [ "${LC_ALL:-}" == C ]; then
  point=.
fi
if [ "$input" == /dev/zero ] && [ -f "$WORK/dd_io_error" ]; then
  echo "dd: error writing '\''$output'\'': Input/output error" >&2
  echo "8+0 records in" >&2
  echo "7+0 records out" >&2
  echo "73400320 bytes (73 MB, 70 MiB) copied, 0${point}0874 s, 839 MB/s" >&2
  exit 1
fi
echo "10+0 records in" >&2
echo "10+0 records out" >&2
echo "104857600 bytes (105 MB, 100 MiB) copied, 0${point}1 s, ${rate/./$point}" >&2'
  fake_tool smartctl '
name=${2##*/}
if [ -f "$WORK/smartctl/$name.json" ]; then
  cat "$WORK/smartctl/$name.json"
  exit 0
fi
echo "Smartctl open device: $2 failed: No such device"
exit 2'
  fake_tool cryptsetup '
if [ "$1" == status ]; then
  if [ -f "$WORK/crypt/$2.status" ]; then
    cat "$WORK/crypt/$2.status"
    exit 0
  fi
  echo "/dev/mapper/$2 is inactive."
  exit 4
fi
echo "# Tests are approximate using memory only (no storage IO)."
echo "#     Algorithm |       Key |      Encryption |      Decryption"
printf "%15s %9sb %10.1f MiB/s %10.1f MiB/s\n" "${3%%-*}" "$5" 1000 1100'
}

# disk_fixtures: the machine of every disk-check scenario: the system kept
# out of reach, the fake /dev and the fake tools.
disk_fixtures()
{
  disk_protect_system
  disk_fake_dev
  disk_fake_tools
}
