# The running instance's bridge under two loads, beside a client whose 100
# small calls must all answer:
#   large: 32 callers at once, each sending get_log_stats a payload of
#          120 MiB of zeros ([0,0,0,…]); the instance's peak resident set must
#          stay under 2 GB (the requests wait for room in the bridge's
#          budget, or are refused, never the machine's memory);
#   endless: one caller writing a request without a line break in 1 MiB
#          writes, without end (a new connection each time the instance
#          closes one); the slowest of the 100 calls must answer in 100 ms;
#   arrays: four callers each sending whole 30 MiB arrays of zeros, one
#          request after the other, to get_log_stats (which takes no JSON
#          arguments), and the same arrays as validate_version's `version`
#          (a command that takes them and refuses them); the slowest of the
#          100 calls must answer in 100 ms beside either.
# The row shows the 100 calls' slowest answer under each load, and the
# instance's resident set at rest before the loads, its peak, and at rest after.
source "$BENCH_LIB"
source "$(dirname "$BENCH_LIB")/instance.sh"
work="$BENCH_WORK/bridge_load"
mkdir -p "$work"

rss_mb() { awk '/^VmRSS:/ { printf "%.0f\n", $2 / 1024 }' "/proc/$INSTANCE_PID/status"; }

instance_start "$work/home" "$work"
instance_invoke get_log_stats >/dev/null
sleep 2
before=$(rss_mb)
report=$(python3 - "$work/home/run/halvo.sock" <<'PY'
import os, socket, sys, threading, time

sock_path = sys.argv[1]
# BRIDGE_LOAD_CALLERS and BRIDGE_LOAD_MIB change the large load (0 callers: none).
CALLERS, MIB = int(os.environ.get("BRIDGE_LOAD_CALLERS", "32")), int(os.environ.get("BRIDGE_LOAD_MIB", "120"))
SMALL = b'{"op":"invoke","command":"get_log_stats","payload":{}}\n'

def small_calls(n=100, pause=0.0):
    """The other client: n calls one after the other on one connection, `pause` seconds apart; the slowest
    answer in ms."""
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.settimeout(120)
    s.connect(sock_path)
    f = s.makefile("rb")
    slowest = 0.0
    for i in range(n):
        t0 = time.monotonic()
        s.sendall(SMALL)
        line = f.readline()
        slowest = max(slowest, time.monotonic() - t0)
        if not line.startswith(b'{"ok":true'):
            sys.exit(f"bridge_load: small call {i} answered {line[:200]!r}")
        time.sleep(pause)
    s.close()
    return slowest * 1000

def large_caller(payload, outcomes):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.settimeout(300)
    s.connect(sock_path)
    try:
        s.sendall(payload)
    except OSError:
        pass  # refused while it was sent: the reason waits in the socket
    try:
        line = s.makefile("rb").readline()
    except OSError as e:
        line = repr(e).encode()
    outcomes.append(line[:160])
    s.close()

def array_caller(stop, request, outcomes):
    """Sends whole requests one after the other on one connection until told to stop."""
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.settimeout(300)
    s.connect(sock_path)
    f = s.makefile("rb")
    try:
        while not stop.is_set():
            s.sendall(request)
            outcomes.append(f.readline()[:160])
    except OSError as e:
        outcomes.append(repr(e).encode())
    s.close()

def endless_writer(stop, piece):
    while not stop.is_set():
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.connect(sock_path)
        try:
            s.sendall(piece[0])
            while not stop.is_set():
                s.sendall(piece[1])
        except OSError:
            pass
        s.close()

# The large load.
payload = b'{"op":"invoke","command":"get_log_stats","payload":[' + b"0," * (MIB << 19) + b'0]}\n' if CALLERS else b""
outcomes = []
callers = [threading.Thread(target=large_caller, args=(payload, outcomes)) for _ in range(CALLERS)]
for t in callers: t.start()
time.sleep(0.5)  # the callers are sending
slow_large = small_calls()
for t in callers: t.join()
del payload
answered = sum(1 for o in outcomes if o.startswith(b'{"ok":true'))
refused = [o for o in outcomes if not o.startswith(b'{"ok":true')]

# The endless loads: zeros (refused when they pass the budget) and a text (at the frame limit).
slow_endless = []
for head in (b'{"op":"invoke","command":"get_log_stats","payload":[', b'{"op":"invoke","command":"get_log_stats","payload":"'):
    body = b"0," * (1 << 19) if head.endswith(b"[") else b"a" * (1 << 20)
    stop = threading.Event()
    writer = threading.Thread(target=endless_writer, args=(stop, (head, body)))
    writer.start()
    time.sleep(0.5)
    slow_endless.append(small_calls())
    stop.set()
    writer.join()

# Whole arrays of 30 MiB of zeros from four callers: to a command without JSON arguments, and as the
# argument of one that takes it.
zeros = b"[" + b"0," * (15 << 20) + b"0]"
slow_arrays, array_calls = [], []
for request in (b'{"op":"invoke","command":"get_log_stats","payload":' + zeros + b"}\n",
                b'{"op":"invoke","command":"validate_version","payload":{"version":' + zeros + b"}}\n"):
    stop, array_outcomes = threading.Event(), []
    senders = [threading.Thread(target=array_caller, args=(stop, request, array_outcomes)) for _ in range(4)]
    for t in senders: t.start()
    time.sleep(0.5)
    # Spread over a few seconds: they meet many of the arrays' calls as they end.
    slow_arrays.append(small_calls(pause=0.03))
    stop.set()
    for t in senders: t.join()
    array_calls.append(len(array_outcomes))
    if not array_outcomes or any(b'"ok":' not in o for o in array_outcomes):
        sys.exit(f"bridge_load: an array caller heard {array_outcomes[:1]!r}")
del zeros, request
print(f"{slow_large:.1f} {slow_endless[0]:.1f} {slow_endless[1]:.1f} {answered} {len(refused)} "
      f"{slow_arrays[0]:.1f} {slow_arrays[1]:.1f} {array_calls[0]} {array_calls[1]}")
print(refused[0].decode(errors="replace") if refused else "", file=sys.stderr)
PY
) || { echo "bridge_load: the load failed" >&2; exit 1; }
read -r slow_large slow_zeros slow_text answered refused slow_untaken slow_taken calls_untaken calls_taken <<<"$report"
peak=$(instance_peak_mb)
sleep 5
after=$(rss_mb)
instance_stop
slowest=$(printf '%s\n' "$slow_zeros" "$slow_text" "$slow_untaken" "$slow_taken" | sort -g | tail -n 1)
verdict=$(awk -v p="$peak" -v s="$slowest" 'BEGIN { print (p < 2000 && s < 100) ? "goals met" : "GOAL MISSED" }')
size="${BRIDGE_LOAD_CALLERS:-32}x${BRIDGE_LOAD_MIB:-120}MiB"
printf '%-28s %-14s %19s %27s %19s %16s %10.0f\n' bridge_load "$size" "-" "-" "-" \
  "$(awk -v s="$slowest" 'BEGIN { printf "%.0f ms slowest", s }')" "$peak"
echo "bridge_load: 100 calls beside ${BRIDGE_LOAD_CALLERS:-32} callers of ${BRIDGE_LOAD_MIB:-120} MiB: slowest ${slow_large} ms (of those callers ${answered} answered, ${refused} refused); beside an endless request of zeros: slowest ${slow_zeros} ms, of text: ${slow_text} ms; beside four callers of 30 MiB arrays to get_log_stats: ${slow_untaken} ms (${calls_untaken} of their calls answered), as validate_version's version: ${slow_taken} ms (${calls_taken}); resident ${before} MB at rest before, peak ${peak} MB, ${after} MB at rest 5 s after (goals: peak under 2000 MB, slowest under 100 ms beside an endless request and beside the arrays: ${verdict})" >&2
