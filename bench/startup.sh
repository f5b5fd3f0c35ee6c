#!/bin/bash
# Start-up cost of `halvo` from the command line, beside `git --version` in the
# same run: the help text, a call through the small front to a running
# instance, and a call answered in-process (no instance; a command that needs
# no database and no child). The four commands run alternately, RUNS rounds
# (default 30); medians, minimums and the ratio of each median to git's.
#
#   bench/startup.sh [BUILD_DIR]        (default: build)
#   RUNS=50 bench/startup.sh
# Runs in temporary data folders; the instance it starts is ended afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
halvo="$(realpath "$build/bin/halvo")"
[ -x "$halvo" ] || { echo "build $build/bin/halvo first" >&2; exit 1; }
command -v git >/dev/null || { echo "git is needed as the peer" >&2; exit 1; }

work=$(mktemp -d /tmp/halvo-startup-XXXXXX)
solo=$work/solo      # folders of the in-process calls: no instance listens there
shared=$work/shared  # folders of the running instance
for base in "$solo" "$shared"; do
  for d in data local roaming documents cache runtime config; do mkdir -p -m 700 "$base/$d"; done
done
dirs_env() {
  local base=$1
  echo HOME="$base" HALVO_DATA_DIR="$base/data" HALVO_LOCAL_DATA_DIR="$base/local" \
    HALVO_ROAMING_DATA_DIR="$base/roaming" HALVO_DOCUMENTS_DIR="$base/documents" HALVO_CACHE_DIR="$base/cache" \
    HALVO_RUNTIME_DIR="$base/runtime" HALVO_CONFIG_DIR="$base/config"
}

env $(dirs_env "$shared") "$halvo" >"$work/app.out" 2>"$work/app.err" &
app=$!
cleanup() {
  env $(dirs_env "$shared") "$halvo" exit 0 >/dev/null 2>&1 || kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 1 400); do
  grep -q "Log Event Handler initialized" "$work/app.out" 2>/dev/null && break
  sleep 0.05
done
grep -q "Log Event Handler initialized" "$work/app.out" || { echo "the instance did not start" >&2; cat "$work/app.err" >&2; exit 1; }

python3 - "$halvo" "$(dirs_env "$solo")" "$(dirs_env "$shared")" "${RUNS:-30}" <<'PY'
import os, statistics, subprocess, sys, time

halvo, solo_env, shared_env, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

def env_of(pairs):
    e = dict(os.environ)
    e.pop("XDG_RUNTIME_DIR", None)
    for kv in pairs.split():
        k, v = kv.split("=", 1)
        e[k] = v
    return e

arg = '{"version":"1.2.3"}'
cases = [
    ("git --version", ["git", "--version"], env_of(solo_env)),
    ("halvo --help", [halvo, "--help"], env_of(solo_env)),
    ("halvo invoke (running instance)", [halvo, "invoke", "validate_version", arg], env_of(shared_env)),
    ("halvo invoke (in-process)", [halvo, "invoke", "validate_version", arg], env_of(solo_env)),
]
times = {name: [] for name, _, _ in cases}
for name, cmd, env in cases:  # warm the page cache once
    subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
for _ in range(runs):
    for name, cmd, env in cases:
        t0 = time.perf_counter()
        subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        times[name].append(time.perf_counter() - t0)

base = statistics.median(times["git --version"])
print(f"{'command':34} {'median ms':>10} {'min ms':>8} {'x git':>7}   ({runs} alternating rounds)")
for name, _, _ in cases:
    m = statistics.median(times[name])
    print(f"{name:34} {m * 1e3:10.1f} {min(times[name]) * 1e3:8.1f} {m / base:7.2f}")
PY
