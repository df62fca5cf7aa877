#!/usr/bin/env bash
# -D prints the loaded configuration: the built-in one when the main file is
# missing or broken, drop-in monitor settings, and a fatal broken drop-in.
source "$(dirname "$0")/lib/common.sh"

# A log directory below a regular file cannot be created, so the monitor
# returns at once and -T ends the run right after the dump.
touch "$WORK/plainfile"
monitor_table()
{
  cat <<TOML
[moniter_config]
cpu_total_threshold = 80
memory_threshold = 85.5
log_interval_seconds = 60
log_format = "json"
log_directory = "$WORK/plainfile/monitor"
archive_weeks = -1
top_interval_ms = 500
top_number = 5
monitoring_interval_ms = 1000
cache_mb = 0
$1
TOML
}

builtin_dump='Config {
    log_root_path: "/var/log/vell-kor",
    reporters: "/usr/lib/vell-kor/vell-kor-tessard/reporters",
    pstore_backend: "efi-pstore",
    kernel_module_configs: {},
    moniter_config: None,
}'

# No main file, no drop-in directory: the built-in configuration.
run_daemon -D -T -c "$WORK/missing.toml"
assert_eq "$RC" 0
assert_eq "$OUT" "$builtin_dump" "built-in dump"

# A broken main file gives way silently; its drop-ins are still read.
cfg="$WORK/main.toml"
printf 'log_root_path = "/x"\nreporters = 5\n' >"$cfg"
mkdir "$cfg.d"
monitor_table 'pressure_log_steps = [2, 4]' >"$cfg.d/10-monitor.toml"
printf 'log_root_path = "/ignored"\n' >"$cfg.d/20-other.toml"
printf 'not toml at all [[[\n' >"$cfg.d/30-notes.txt"
mkdir "$cfg.d/40-dir.toml"
run_daemon -D -T -c "$cfg"
assert_eq "$RC" 0
expected="Config {
    log_root_path: \"/var/log/vell-kor\",
    reporters: \"/usr/lib/vell-kor/vell-kor-tessard/reporters\",
    pstore_backend: \"efi-pstore\",
    kernel_module_configs: {},
    moniter_config: Some(
        MonitorConfig {
            cpu_total_threshold: 80.0,
            memory_threshold: 85.5,
            log_interval_seconds: 60,
            log_format: \"json\",
            log_directory: \"$WORK/plainfile/monitor\",
            archive_weeks: -1,
            top_interval_ms: 500,
            top_number: 5,
            monitoring_interval_ms: 1000,
            cache_mb: 0,
            pressure_log_steps: [
                2,
                4,
            ],
        },
    ),
}"
assert_contains "$OUT" "Loading config file: $cfg.d/10-monitor.toml"
assert_contains "$OUT" "Loading config file: $cfg.d/20-other.toml"
assert_not_contains "$OUT" "30-notes" "a file without the toml extension is not read"
assert_not_contains "$OUT" "40-dir" "a directory is not read"
assert_contains "$OUT" "$expected" "dump with drop-in monitor settings"
assert_eq "$(tail -n 1 "$WORK/stdout")" "Cannot create monitoring log directory: $WORK/plainfile/monitor"

# A valid main file with module tables; the dump lists them.
cat >"$WORK/full.toml" <<'TOML'
log_root_path = "/srv/log\tx"
pstore_backend = 'ramoops'
[kernel_module_configs.vellkor]
vellkor_log_dir = "/var/log"
TOML
run_daemon -D -T -c "$WORK/full.toml"
assert_eq "$RC" 0
assert_eq "$OUT" 'Config {
    log_root_path: "/srv/log\tx",
    reporters: "/usr/lib/vell-kor/vell-kor-tessard/reporters",
    pstore_backend: "ramoops",
    kernel_module_configs: {
        "vellkor": {
            "vellkor_log_dir": "/var/log",
        },
    },
    moniter_config: None,
}'

# A broken drop-in file ends the run after its line, with status 101.
printf 'log_root_path = 5\n' >"$WORK/full.toml.d.tmp"
mkdir "$WORK/full.toml.d"
mv "$WORK/full.toml.d.tmp" "$WORK/full.toml.d/bad.toml"
run_daemon -D -T -c "$WORK/full.toml"
assert_eq "$RC" 101 "broken drop-in"
assert_eq "$OUT" "Loading config file: $WORK/full.toml.d/bad.toml"
assert_contains "$ERR" "invalid type: integer \`5\`, expected a string"
assert_contains "$ERR" "log_root_path"
