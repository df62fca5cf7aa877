#!/usr/bin/env bash
# Shared harness of the end-to-end scenarios. A scenario is a bash script in
# tests/e2e/ that ctest runs as `bash <script> <path of the daemon binary>`;
# it starts with:
#
#   source "$(dirname "$0")/lib/common.sh"
#   enter_namespace   # only when the scenario mounts fixtures (needs root)
#
# and then uses the helpers below. Exit status 77 marks a skipped scenario.
set -euo pipefail

BIN=$(readlink -f "$1")
shift
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SCENARIO=$(basename "$0" .sh)

# Re-runs the scenario inside a private mount namespace, so fixtures can be
# mounted over fixed system paths (/proc/stat, /sys/fs/pstore, /etc, /dev,
# /var/log) without the machine's real files ever being touched.
enter_namespace()
{
  if [ -n "${VKT_E2E_IN_NS:-}" ]; then
    return 0
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP $SCENARIO: needs root for a private mount namespace"
    exit 77
  fi
  if ! unshare -m --propagation private true 2>/dev/null; then
    echo "SKIP $SCENARIO: unshare -m is not permitted here"
    exit 77
  fi
  # exec skips the EXIT trap; the namespaced run, whose work directory lies
  # below this one's, removes this one as well.
  exec env VKT_E2E_IN_NS=1 VKT_E2E_OUTER_WORK="$WORK" unshare -m --propagation private bash "$0" "$BIN" "$@"
}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vkt-e2e-$SCENARIO-XXXXXX")
FAKEBIN="$WORK/fakebin"
CALLS="$WORK/calls"
mkdir -p "$FAKEBIN" "$CALLS"
# Sandboxes of test-mode runs go below the scenario's own directory.
export TMPDIR="$WORK/tmp"
mkdir -p "$TMPDIR"
export PATH="$FAKEBIN:$PATH"
export TZ=UTC

_e2e_failed=0
cleanup()
{
  local rc=$?
  if [ $rc -ne 0 ] && [ $rc -ne 77 ]; then
    echo "scenario $SCENARIO failed; files kept in $WORK" >&2
  else
    rm -rf "${VKT_E2E_OUTER_WORK:-$WORK}"
  fi
}
trap cleanup EXIT

fail()
{
  echo "FAIL [$SCENARIO]: $*" >&2
  exit 1
}

# fake_tool NAME BODY: puts an executable NAME first on PATH that appends its
# arguments (one line, NUL-free, each quoted with %q) to $CALLS/NAME and then
# runs BODY (bash).
fake_tool()
{
  local name=$1 body=$2
  cat >"$FAKEBIN/$name" <<SCRIPT
#!/usr/bin/env bash
printf '%q ' "\$@" >>"$CALLS/$name"; echo >>"$CALLS/$name"
$body
SCRIPT
  chmod +x "$FAKEBIN/$name"
}

# quiet_report_tools: fakes the report's probed tools (journalctl, dmidecode,
# lspci, busctl, dpkg, dkms) with ones that print nothing, so a report stays
# quiet and fast.
quiet_report_tools()
{
  local tool
  for tool in journalctl dmidecode lspci busctl dpkg dkms; do
    fake_tool "$tool" ""
  done
}

# run_command PROGRAM ARGS...: runs PROGRAM; sets OUT, ERR and RC.
run_command()
{
  set +e
  "$@" >"$WORK/stdout" 2>"$WORK/stderr"
  RC=$?
  set -e
  OUT=$(cat "$WORK/stdout")
  ERR=$(cat "$WORK/stderr")
}

# run_daemon ARGS...: runs the daemon; sets OUT, ERR and RC.
run_daemon()
{
  run_command "$BIN" "$@"
}

# build_launch: compiles lib/launch.c into $LAUNCH, a wrapper that closes
# descriptors, ignores or blocks signals, or gives its program a standard
# output without a reader, and then executes it (see the file for options).
build_launch()
{
  LAUNCH="$WORK/launch"
  cc -o "$LAUNCH" "$E2E_DIR/lib/launch.c"
}

# --- mounts (inside enter_namespace only) ---------------------------------

# bind_mount FIXTURE TARGET: bind-mounts a fixture file or directory over an
# existing file or directory.
bind_mount()
{
  mount --bind "$1" "$2"
}

# writable_overlay TARGET: makes TARGET writable inside the namespace; what is
# written lands in the scenario's work directory, never in the real TARGET.
writable_overlay()
{
  local target=$1 id
  id=$(echo "$target" | tr '/' '_')
  mkdir -p "$WORK/overlay/$id/upper" "$WORK/overlay/$id/work"
  mount -t overlay overlay \
    -o "lowerdir=$target,upperdir=$WORK/overlay/$id/upper,workdir=$WORK/overlay/$id/work" "$target"
}

# empty_tmpfs TARGET: mounts an empty tmpfs over TARGET.
empty_tmpfs()
{
  mount -t tmpfs tmpfs "$1"
}

# write_proc_stat BTIME: (re)writes the /proc/stat fixture $WORK/proc_stat
# with the btime line BTIME; "none" leaves the btime line out. Rewritten in
# place, a mounted fixture shows the new text at once.
write_proc_stat()
{
  {
    echo "cpu  100 0 100 700 100 0 0 0 0 0"
    echo "cpu0 100 0 100 700 100 0 0 0 0 0"
    [ "$1" == none ] || echo "btime $1"
    echo "processes 1000"
  } >"$WORK/proc_stat"
}

# fixed_proc_stat BTIME: mounts a /proc/stat whose btime line is BTIME.
fixed_proc_stat()
{
  write_proc_stat "$1"
  bind_mount "$WORK/proc_stat" /proc/stat
}

# --- assertions -------------------------------------------------------------

assert_eq()
{
  [ "$1" == "$2" ] || fail "${3:-values differ}: expected [$2], got [$1]"
}

assert_contains()
{
  case "$1" in
    *"$2"*) ;;
    *) fail "${3:-text lacks an expected part}: [$2] not in [$1]" ;;
  esac
}

assert_not_contains()
{
  case "$1" in
    *"$2"*) fail "${3:-text holds an unexpected part}: [$2] in [$1]" ;;
    *) ;;
  esac
}

assert_file()
{
  [ -f "$1" ] || fail "expected a regular file at $1"
}

assert_no_path()
{
  [ ! -e "$1" ] && [ ! -L "$1" ] || fail "expected nothing at $1"
}
