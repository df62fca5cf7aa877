#!/usr/bin/env bash
# -d lists the SMART data of every whole disk in /dev (block devices only,
# links skipped), leaving out a disk whose probe fails; it lists each volume
# named in /etc/crypttab with its cryptsetup status and benchmark.
source "$(dirname "$0")/lib/common.sh"
enter_namespace
source "$(dirname "$0")/lib/disk.sh"

disk_config
disk_fixtures
echo '{"blockdevices": []}' >"$WORK/lsblk.json"
: >"$WORK/df_table"

cat >"$WORK/smartctl/sda.json" <<'JSON'
{"json_format_version": [1, 0], "smartctl": {"exit_status": 64},
 "device": {"name": "/dev/sda", "protocol": "ATA"}, "model_family": "Family", "model_name": "Disk A",
 "serial_number": "SA", "power_on_time": {"hours": 10}, "power_cycle_count": 5, "rotation_rate": 7200,
 "ata_smart_attributes": {"revision": 16, "table": [{"id": 9, "raw": {"value": 10}}]},
 "temperature": {"current": 30}}
JSON
cat >"$WORK/smartctl/nvme0n1.json" <<'JSON'
{"device": {"name": "/dev/nvme0n1", "protocol": "NVMe"}, "model_name": "Disk N",
 "nvme_smart_health_information_log": {"temperature": 35, "power_cycles": 7}}
JSON

cat >/etc/crypttab <<'TAB'
# <target name> <source device> <key file> <options>

cr_home UUID=1111 none luks
   # an indented comment
	  
cr_off  UUID=2222 none luks
	cr_home UUID=1111 none luks
TAB
cat >"$WORK/crypt/cr_home.status" <<'STATUS'
/dev/mapper/cr_home is active and is in use.
  type:    LUKS2
  cipher:  aes-xts-plain64
  keysize: 0512 bits
  device:  /dev/nvme0n1p2
STATUS

run_daemon -d -c "$WORK/config.toml"
assert_eq "$RC" 0 "exit status"
assert_eq "$ERR" "" "standard error"
doc="$WORK/logroot/disk_check.json"

# Both whole disks, in the order /dev lists them (ls -U keeps that order),
# each with only the keys it has of the nine.
expected_smartctl=$(
  for disk in $(ls -U /dev | grep -xE 'sda|nvme0n1'); do
    jq -c '{device, model_family, model_name, serial_number, power_on_time, power_cycle_count, rotation_rate,
            nvme_smart_health_information_log, ata_smart_attributes} | with_entries(select(.value != null))' \
      "$WORK/smartctl/$disk.json"
  done | jq -cSs .
)
assert_eq "$(jq -cS '.disk_check.smartctl' "$doc")" "$expected_smartctl" "smartctl member"
assert_eq "$(sort "$CALLS/smartctl")" "$(printf '%s\n' "-a /dev/nvme0n1 --json " "-a /dev/sda --json ")" \
  "smartctl ran for the whole disks only"

# Comments and blanks skipped; cr_home listed twice gives two entries; the
# inactive cr_off none; the key size reaches the benchmark without its zero.
home_status=$(jq -Rs . "$WORK/crypt/cr_home.status")
home_benchmark=$(printf '%15s %9sb %10.1f MiB/s %10.1f MiB/s\n' aes 512 1000 1100 | jq -Rs .)
entry="{\"benchmark\":$home_benchmark,\"device_name\":\"cr_home\",\"status\":$home_status}"
assert_eq "$(jq -c '.disk_check.crypt' "$doc")" "$(jq -c . <<<"[$entry,$entry]")" "crypt member"
assert_eq "$(cat "$CALLS/cryptsetup")" "$(printf '%s\n' \
  "status cr_home " "benchmark -c aes-xts-plain64 --key-size 512 " \
  "status cr_off " \
  "status cr_home " "benchmark -c aes-xts-plain64 --key-size 512 ")" "cryptsetup calls"

# A disk whose probe fails is left out and the others keep their data, in
# listing order; here the first listed disk answers as smartctl does for a USB
# stick behind a bridge it does not know: JSON without "device". A third disk
# shows that the walk goes on past it.
mknod /dev/sdb b 8 16
echo '{"device": {"name": "/dev/sdb", "protocol": "ATA"}, "model_name": "Disk B"}' >"$WORK/smartctl/sdb.json"
disks=$(ls -U /dev | grep -xE 'sda|sdb|nvme0n1')
first=$(head -n 1 <<<"$disks")
mv "$WORK/smartctl/$first.json" "$WORK/smartctl/$first.saved"
echo '{"json_format_version": [1, 0], "smartctl": {"exit_status": 2}}' >"$WORK/smartctl/$first.json"
rm -f "$CALLS/smartctl"
run_daemon -d -c "$WORK/config.toml"
assert_eq "$RC" 0 "exit status with $first failing"
assert_eq "$(jq -c '[.disk_check.smartctl[].device.name]' "$doc")" \
  "$(tail -n +2 <<<"$disks" | sed 's|^|/dev/|' | jq -Rcs 'split("\n")[:-1]')" "the other disks with $first failing"
assert_eq "$(wc -l <"$CALLS/smartctl")" 3 "every disk probed"

# Only when every disk fails is there no "smartctl".
for disk in $disks; do
  rm -f "$WORK/smartctl/$disk.json"
done
run_daemon -d -c "$WORK/config.toml"
assert_eq "$RC" 0 "exit status with every disk failing"
assert_eq "$(jq -c '.disk_check | has("smartctl")' "$doc")" false "no smartctl with every disk failing"

# No whole disk at all: an empty list. A crypttab of comments only: no crypt.
rm /dev/sda /dev/sdb /dev/nvme0n1
printf '# nothing\n\n   # here\n' >/etc/crypttab
run_daemon -d -c "$WORK/config.toml"
assert_eq "$(jq -c '.disk_check' "$doc")" '{"disk_partitions":[],"smartctl":[]}' "no disks, no volumes"
