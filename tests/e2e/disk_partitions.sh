#!/usr/bin/env bash
# -d annotates the lsblk tree with df figures, node before children, and
# measures dd speeds on "/", "/home" and "/data" with more than 100 MiB free:
# the rates with a decimal point whatever the locale, and dd's message when a
# copy fails part-way although dd prints its figures after it.
# Mount points reach df and dd as one argument each, and a link planted at
# the speed-test file's path is removed without its target being written.
source "$(dirname "$0")/lib/common.sh"
enter_namespace
source "$(dirname "$0")/lib/disk.sh"

disk_config
disk_fixtures

label_mount="/media/\$(touch $WORK/pwned) it's"
jq -n --arg media "$label_mount" '{blockdevices: [
  {name: "sda", size: "100G", mountpoint: null, rota: true, children: [
    {name: "sda1", size: "1G", mountpoint: "/boot", rota: true},
    {name: "sda2", size: "50G", mountpoint: "/", rota: true, avail: "stale"},
    {name: "sda3", size: "20G", mountpoint: "/home", rota: true},
    {name: "sda4", size: "20G", mountpoint: "/data", rota: true}]},
  {name: "sdb", size: "8G", mountpoint: null, rota: false, children: [
    {name: "sdb1", size: "1G", mountpoint: "/homes", rota: false},
    {name: "sdb2", size: "1G", mountpoint: "/data/x", rota: false},
    {name: "sdb3", size: "1G", mountpoint: "[SWAP]", rota: false},
    {name: "sdb4", size: "1G", mountpoint: $media, rota: false}]}]}' >"$WORK/lsblk.json"
cat >"$WORK/df_table" <<TABLE
/boot|900|/dev/sda1 /boot 1G 100M 900M 10%
/|101|/dev/sda2 / 50G 49G 101M 99%
/home|100|/dev/sda3 /home 20G 19G 100M 99%
/data|101|/dev/sda4 /data 20G 19G 101M 99%
/homes|5000|/dev/sdb1 /homes 1G 1M 1G 1%
/data/x|5000|/dev/sdb2 /data/x 1G 1M 1G 1%
$label_mount|5000|/dev/sdb4 $label_mount 1G 1M 1G 1%
TABLE

run_daemon -d -c "$WORK/config.toml"
assert_eq "$RC" 0 "exit status"
assert_eq "$ERR" "" "standard error"
doc="$WORK/logroot/disk_check.json"
assert_file "$doc"

figures() { jq -c "{filesystem, df_size, used, avail, pcent}" <<<"$1"; }
node() { jq -c ".disk_check.disk_partitions$1" "$doc"; }

# Nodes without a mount point keep exactly what lsblk gave.
assert_eq "$(node '[0] | del(.children)')" '{"mountpoint":null,"name":"sda","rota":true,"size":"100G"}'
assert_eq "$(figures "$(node '[0].children[0]')")" \
  '{"filesystem":"/dev/sda1","df_size":"1G","used":"100M","avail":"900M","pcent":"10%"}' "/boot figures"
assert_eq "$(node '[0].children[0] | has("speed")')" false "/boot has no speed test"
# "/" with 101 MiB free: figures (the stale avail replaced) and speeds.
assert_eq "$(figures "$(node '[0].children[1]')")" \
  '{"filesystem":"/dev/sda2","df_size":"50G","used":"49G","avail":"101M","pcent":"99%"}' "/ figures"
assert_eq "$(node '[0].children[1].speed')" '{"read":"2.0 GB/s","write":"1.0 GB/s"}' "/ speed"
assert_eq "$(node '[0].children[2] | [.pcent, has("speed")]')" '["99%",false]' "/home with 100 MiB free"
assert_eq "$(node '[0].children[3].speed')" '{"read":"2.0 GB/s","write":"1.0 GB/s"}' "/data with 101 MiB free"
assert_eq "$(node '[1].children | map(has("speed"))')" '[false,false,false,false]' "no speed off the three"
assert_eq "$(node '[1].children | map(.df_size)')" '["1G","1G",null,"1G"]' "figures of the second disk"
assert_eq "$(node '[1].children[2] | keys')" '["mountpoint","name","rota","size"]' "swap left alone"

# df ran node by node, each before its children, the free-space query right
# after the figures of the three speed-test mount points; the label reached
# df as one argument and ran nothing.
q() { printf '%q ' "$@"; }
expected_df=$(
  for mp in /boot / /home /data /homes /data/x "$label_mount"; do
    q -h --output=source,target,size,used,avail,pcent "$mp"; echo
    case "$mp" in
      / | /home | /data) q -h --output=avail --block-size=1M "$mp"; echo ;;
    esac
  done
)
assert_eq "$(cat "$CALLS/df")" "$expected_df" "df calls"
assert_no_path "$WORK/pwned"

expected_dd=$(
  for file in //.vellkor_speed_test_file /data/.vellkor_speed_test_file; do
    q if=/dev/zero of="$file" bs=10M count=10 oflag=direct,nofollow conv=excl,fsync; echo
    q if="$file" of=/dev/null bs=10M count=10 iflag=direct,nofollow; echo
  done
)
assert_eq "$(cat "$CALLS/dd")" "$expected_dd" "dd calls"
assert_no_path /data/.vellkor_speed_test_file
assert_no_path "$WORK/dd_found"

# The reporter got the document.
assert_eq "$(cat "$CALLS/reporter")" "$doc" "reporter argument"
assert_eq "$OUT" "reporter \"$WORK/reporters/record.sh\" exited: exit status: 0" "standard output"

# A link planted at the test file's path (or any leftover file) is removed
# before dd runs; its target is never written. /data is used when this machine
# has one (it got a tmpfs above), /home otherwise.
speed_dir=/home
if [ -d /data ]; then
  speed_dir=/data
fi
printf 'precious' >"$WORK/victim"
ln -s "$WORK/victim" "$speed_dir/.vellkor_speed_test_file"
printf '%s\n' "$speed_dir|500|/dev/sda3 $speed_dir 20G 1G 19G 5%" >"$WORK/df_table"
jq -n --arg mp "$speed_dir" '{blockdevices: [{name: "sda3", mountpoint: $mp}]}' >"$WORK/lsblk.json"
rm -f "$CALLS/dd"

run_daemon -d -c "$WORK/config.toml"
assert_eq "$RC" 0 "exit status with a planted link"
assert_eq "$(cat "$WORK/victim")" precious "the link's target is untouched"
assert_no_path "$speed_dir/.vellkor_speed_test_file"
assert_no_path "$WORK/dd_found"
assert_eq "$(jq -c '.disk_check.disk_partitions[0].speed' "$doc")" '{"read":"2.0 GB/s","write":"1.0 GB/s"}' \
  "speed after removing the planted link"
assert_eq "$(wc -l <"$CALLS/dd")" 2 "dd ran twice"

# A write that fails part-way with an I/O error: dd's message is the write
# rate, not the figures of the part it copied.
touch "$WORK/dd_io_error"
run_daemon -d -c "$WORK/config.toml"
assert_eq "$RC" 0 "exit status with an I/O error"
assert_eq "$(jq -c '.disk_check.disk_partitions[0].speed' "$doc")" \
  "{\"read\":\"2.0 GB/s\",\"write\":\"dd: error writing '$speed_dir/.vellkor_speed_test_file': Input/output error\"}" \
  "speed after an I/O error"
rm "$WORK/dd_io_error"

# lsblk output whose children nest 50,000 deep is not used: the document is
# written without "disk_partitions" and the reporters still run.
awk 'BEGIN {
  printf "{\"blockdevices\":"
  for (i = 0; i < 50000; i++) printf "[{\"name\":\"sda\",\"mountpoint\":null,\"children\":"
  printf "[]"
  for (i = 0; i < 50000; i++) printf "}]"
  print "}"
}' >"$WORK/lsblk.json"
rm -f "$doc" "$CALLS/reporter"

run_daemon -d -c "$WORK/config.toml"
assert_eq "$RC" 0 "exit status with deeply nested lsblk output"
assert_eq "$ERR" "" "standard error with deeply nested lsblk output"
assert_eq "$(jq -c '.disk_check | has("disk_partitions")' "$doc")" false "no partitions from deeply nested output"
assert_eq "$(cat "$CALLS/reporter")" "$doc" "reporter argument with deeply nested lsblk output"
