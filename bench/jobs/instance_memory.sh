# The running instance's resident memory around a burst of large calls: 32 socket
# clients at once, each sending get_grouped_aspect_tasks calls whose arguments hold
# 20,000 tasks (about 2.5 MB of JSON each). A desktop program that runs all day
# gives that memory back once it is idle: the goal is at most 100 MB resident 5 s
# after the burst. BENCH_RUNS bursts, each followed by the wait; the row shows the
# burst's median wall time, the resident set before the first burst, the highest
# peak and the median 5 s after.
source "$BENCH_LIB"
source "$(dirname "$BENCH_LIB")/instance.sh"
work="$BENCH_WORK/instance_memory"
clients=32 calls=3 tasks=20000 goal_mb=100
mkdir -p "$work"
if [ ! -f "$work/request-$tasks.json" ]; then
  python3 - "$work/request-$tasks.json" "$tasks" <<'PY'
import json, sys
path, n = sys.argv[1], int(sys.argv[2])
tasks = [{"id": f"task-{i}", "task": f"Task {i}: \"write\" the report ü", "aspect": f"Aspect {i % 13}",
          "score": (i % 50) / 7, "deadline": f"2025-{1 + i % 12:02d}-{1 + i % 28:02d}" if i % 3 else None,
          "status": ["Doing", "Todo", "Done", "Waiting"][i % 4], "workspace": f"Workspace {i % 7}" if i % 5 else None}
         for i in range(n)]
frame = {"op": "invoke", "command": "get_grouped_aspect_tasks", "payload": {"tasks": tasks}}
with open(path, "w", encoding="utf-8") as f:
    f.write(json.dumps(frame, separators=(",", ":"), ensure_ascii=False) + "\n")
PY
fi

rss_mb() { awk '/^VmRSS:/ { printf "%.0f\n", $2 / 1024 }' "/proc/$INSTANCE_PID/status"; }

instance_start "$work/home" "$work"
instance_invoke get_app_data_dir >/dev/null
sleep 1
before=$(rss_mb)
times=() afters=()
for ((run = 0; run < BENCH_RUNS; run++)); do
  t=$(python3 - "$work/home/run/halvo.sock" "$work/request-$tasks.json" "$clients" "$calls" <<'PY'
import socket, sys, threading, time
sock_path, request_path, clients, calls = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
request = open(request_path, "rb").read()
failures = []
def client():
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(sock_path)
    f = s.makefile("rb")
    for _ in range(calls):
        s.sendall(request)
        line = f.readline()
        if not line.startswith(b'{"ok":true'):
            failures.append(line[:200])
    s.close()
threads = [threading.Thread(target=client) for _ in range(clients)]
t0 = time.monotonic()
for t in threads: t.start()
for t in threads: t.join()
print(f"{time.monotonic() - t0:.6f}")
if failures:
    sys.exit(f"instance_memory: {len(failures)} calls failed: {failures[0]!r}")
PY
  ) || { echo "instance_memory: the burst failed" >&2; exit 1; }
  times+=("$t")
  sleep 5
  afters+=("$(rss_mb)")
done
peak=$(instance_peak_mb)
instance_stop
stats=$(_bench_stats "${times[*]}")
after=$(_bench_stats "${afters[*]}" | awk '{ printf "%.0f", $2 }')
verdict=$(awk -v a="$after" -v g="$goal_mb" 'BEGIN { print (a <= g) ? "goal met" : "GOAL MISSED" }')
printf '%-28s %-14s %9.3f/%-9.3f %27s %19s %16s %10.0f\n' instance_memory "${clients}x${tasks} tasks" $stats "-" "-" \
  "$(printf '%.0f MB after' "$after")" "$peak"
echo "instance_memory: resident ${before} MB before the bursts, peak ${peak} MB, 5 s after each burst: ${afters[*]} MB (median ${after}; goal at most ${goal_mb} MB: ${verdict})" >&2
