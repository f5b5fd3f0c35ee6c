# A running Halvo instance for the side-by-side jobs that call a command the
# way the window does: through `halvo invoke` on the instance's socket. Source
# this file after bench/lib.sh.
#
#   instance_start HOME_DIR WORKING_DIR   every data, config and runtime folder
#                                         under HOME_DIR; the instance runs in
#                                         WORKING_DIR (git commands read it)
#   instance_invoke NAME [JSON]           one call, the answer on stdout
#   instance_command NAME [JSON]          the command a row times for that call:
#                                         the client alone, its answer thrown
#                                         away (check the answer once with
#                                         instance_invoke before the row)
#   instance_stop                         asks it to exit (also on the job's exit)
#   instance_peak_mb                      the instance's peak resident set so far
#                                         (a row's "peak MB" is the client's)
#   instance_store_set HOME_DIR K V ...   members of the connection store file,
#                                         before instance_start
#   halvo_in_process HOME_DIR DIR NAME [JSON]  one call answered by `halvo invoke`
#                                         in its own process (no instance runs
#                                         for HOME_DIR), from DIR
#   in_process_command DIR NAME [JSON]    the command a row times for the same
#                                         call answered by `halvo invoke` in a
#                                         process of its own, with the running
#                                         instance's folders but another runtime
#                                         folder (so it finds no instance), from
#                                         DIR (the instance's working folder),
#                                         its answer thrown away: a row's figure
#                                         beside instance_command's
#
# A command is timed on an instance, as the window calls it: the instance
# starts once with the application, so a row counts the socket round trip, the
# command and the framing of its answer (megabytes too: the user waits for
# them), and not the instance's start-up, which no call of the window waits
# for. A `halvo invoke` without an instance times the start and set-up of a
# whole process besides, and skips the bridge.

INSTANCE_PID=""
INSTANCE_HOME=""

_instance_env() {
  printf 'HALVO_DATA_DIR=%q HALVO_LOCAL_DATA_DIR=%q HALVO_ROAMING_DATA_DIR=%q HALVO_CONFIG_DIR=%q ' \
    "$1/data" "$1/local" "$1/roaming" "$1/config"
  printf 'HALVO_DOCUMENTS_DIR=%q HALVO_CACHE_DIR=%q HALVO_RUNTIME_DIR=%q' "$1/documents" "$1/cache" "$1/run"
}

# The environment prefix that points `halvo` at the instance of HOME_DIR.
instance_prefix() { _instance_env "${1:-$INSTANCE_HOME}"; }

instance_store_set() {
  local home=$1
  shift
  mkdir -p "$home/data"
  chmod 0700 "$home/data"
  python3 - "$home/data/halvo_supabase_store.json" "$@" <<'PY'
import json, os, sys
path, pairs = sys.argv[1], sys.argv[2:]
try:
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
except FileNotFoundError:
    data = {}
for i in range(0, len(pairs), 2):
    data[pairs[i]] = pairs[i + 1]
with open(path, "w", encoding="utf-8") as f:
    json.dump(data, f)
os.chmod(path, 0o600)
PY
}

instance_start() {
  INSTANCE_HOME=$1
  local cwd=$2 i
  mkdir -p "$INSTANCE_HOME"/{data,local,roaming,config,documents,cache}
  rm -rf "$INSTANCE_HOME/run"
  (cd "$cwd" && eval "exec env $(instance_prefix) \"$HALVO_BIN/halvo\"" >"$INSTANCE_HOME/instance.log" 2>&1) &
  INSTANCE_PID=$!
  trap instance_stop EXIT
  for ((i = 0; i < 200; i++)); do
    if [ -S "$INSTANCE_HOME/run/halvo.sock" ]; then return 0; fi
    if ! kill -0 "$INSTANCE_PID" 2>/dev/null; then break; fi
    sleep 0.05
  done
  echo "bench: the Halvo instance did not start; its log:" >&2
  tail -n 20 "$INSTANCE_HOME/instance.log" >&2
  return 1
}

halvo_in_process() {
  local home=$1 dir=$2
  shift 2
  (cd "$dir" && eval "env $(instance_prefix "$home") \"$HALVO_BIN/halvo\" invoke \"\$@\"")
}

instance_invoke() {
  eval "env $(instance_prefix) \"$HALVO_BIN/halvo\" invoke \"\$@\""
}

# No env and no pipe: a grep reading a megabyte answer through a pipe cost a
# 10,000-file density row 40 ms, a third of its time, that no window waits for.
instance_command() {
  local args
  args=$(printf '%q ' "$@")
  printf '%s exec %q invoke %s>/dev/null' "$(instance_prefix)" "$HALVO_BIN/halvo" "$args"
}

in_process_command() {
  local dir=$1 args
  shift
  args=$(printf '%q ' "$@")
  printf 'cd %q && %s HALVO_RUNTIME_DIR=%q exec %q invoke %s>/dev/null' "$dir" "$(instance_prefix)" \
    "$INSTANCE_HOME/run-in-process" "$HALVO_BIN/halvo" "$args"
}

instance_peak_mb() {
  awk '/^VmHWM:/ { printf "%.0f\n", $2 / 1024 }' "/proc/$INSTANCE_PID/status" 2>/dev/null || echo "?"
}

instance_stop() {
  if [ -n "$INSTANCE_PID" ]; then
    eval "env $(instance_prefix) \"$HALVO_BIN/halvo\" exit" >/dev/null 2>&1 || kill "$INSTANCE_PID" 2>/dev/null || true
    wait "$INSTANCE_PID" 2>/dev/null || true
    INSTANCE_PID=""
  fi
}
