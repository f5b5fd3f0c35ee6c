#!/bin/bash
# How long a start of `halvo` takes until its socket answers a call that needs
# no database (get_birthdate), while the stored database address does not
# answer: a loopback server that takes the connection and never replies (a
# VPN not yet up), and a loopback port that refuses at once (an offline
# machine). Each given build (its bin/halvo) starts RUNS times (default 3),
# builds alternating; medians and ratios to the first build.
#
#   bench/start_unreachable_db.sh BUILD_DIR [BUILD_DIR...]   (default: build)
#   RUNS=5 bench/start_unreachable_db.sh /tmp/before build
# Runs in temporary data folders; every instance it starts is ended.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || set -- build
for b in "$@"; do [ -x "$b/bin/halvo" ] || { echo "build $b/bin/halvo first" >&2; exit 1; }; done

python3 - "${RUNS:-3}" "$@" <<'PY'
import os, shutil, socket, statistics, subprocess, sys, tempfile, threading, time

runs, builds = int(sys.argv[1]), [os.path.abspath(b) for b in sys.argv[2:]]

# Takes every connection and holds it without a word.
silent = socket.socket()
silent.bind(("127.0.0.1", 0))
silent.listen(64)
held = []
def hold():
    while True:
        try:
            held.append(silent.accept()[0])
        except OSError:
            return
threading.Thread(target=hold, daemon=True).start()
refused = socket.socket()
refused.bind(("127.0.0.1", 0))  # bound, never listening: connections are refused
addresses = {"never answers": silent.getsockname()[1], "refuses": refused.getsockname()[1]}

def start_once(build, port):
    base = tempfile.mkdtemp(prefix="halvo-unreachable-")
    env = dict(os.environ)
    env.pop("XDG_RUNTIME_DIR", None)
    env["HOME"] = base
    for var, d in [("HALVO_DATA_DIR", "data"), ("HALVO_LOCAL_DATA_DIR", "local"),
                   ("HALVO_ROAMING_DATA_DIR", "roaming"), ("HALVO_DOCUMENTS_DIR", "documents"),
                   ("HALVO_CACHE_DIR", "cache"), ("HALVO_RUNTIME_DIR", "runtime"), ("HALVO_CONFIG_DIR", "config")]:
        os.makedirs(os.path.join(base, d), mode=0o700)
        env[var] = os.path.join(base, d)
    with open(os.path.join(base, "data", "halvo_supabase_store.json"), "w") as f:
        f.write('{"DATABASE_URL":"postgres://u@127.0.0.1:%d/db"}' % port)
    halvo = os.path.join(build, "bin", "halvo")
    sock = os.path.join(base, "runtime", "halvo.sock")
    t0 = time.perf_counter()
    app = subprocess.Popen([halvo], env=env, cwd=base, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while not os.path.exists(sock):
            if app.poll() is not None:
                raise SystemExit(f"{halvo} ended before its socket was there")
            time.sleep(0.002)
        answer = subprocess.run([halvo, "invoke", "get_birthdate"], env=env, capture_output=True, text=True, timeout=300)
        took = time.perf_counter() - t0
        if answer.stdout.strip() != "null":
            raise SystemExit(f"{halvo}: get_birthdate answered {answer.stdout!r} {answer.stderr!r}")
    finally:
        subprocess.run([halvo, "exit"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        try:
            app.wait(timeout=60)
        except subprocess.TimeoutExpired:
            app.kill()
            app.wait()
        shutil.rmtree(base, ignore_errors=True)
    return took

times = {(a, b): [] for a in addresses for b in builds}
for _ in range(runs):
    for a, port in addresses.items():
        for b in builds:
            times[(a, b)].append(start_once(b, port))
print(f"{'stored address':16} {'build':32} {'median s':>9} {'min s':>7} {'x first':>8}   ({runs} alternating rounds)")
for a in addresses:
    first = statistics.median(times[(a, builds[0])])
    for b in builds:
        m = statistics.median(times[(a, b)])
        print(f"{a:16} {b:32} {m:9.3f} {min(times[(a, b)]):7.3f} {m / first:8.3f}")
PY
