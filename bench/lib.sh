# Helpers for the side-by-side jobs of bench/jobs/. Source this file.
#
# A job script prepares its input under $BENCH_WORK/<job>/ (once; kept between
# runs) and calls bench_pair for each size it measures. bench_pair runs the two
# commands alternately $BENCH_RUNS times and prints one row of the table:
#   job  size  halvo min/median  instance min/median  peer min/median  ratio  halvo peak memory
# The instance column is the same call through a running instance, for the rows that
# have one (BENCH_INSTANCE); "-" for the others.
# Times are wall seconds; the peak is the resident set of one more Halvo run, made
# apart from the timed ones so that GNU time's own start is in no time.

BENCH_RUNS=${BENCH_RUNS:-3}

bench_header() {
  printf '%-28s %-14s %19s %27s %19s %16s %10s\n' job size "halvo min/med s" "instance min/med s (x halvo)" \
    "peer min/med s" ratio "peak MB"
}

# bench_time CMD: runs CMD with bash -c, output to a file; prints its wall seconds,
# read off the shell's microsecond clock (GNU time rounds to hundredths, a tenth of
# a fast row's time). A failing command ends the job with its status and the end of
# its output.
bench_time() {
  local out rc t0 t1
  out=$(mktemp)
  rc=0
  t0=$EPOCHREALTIME
  bash -c "$1" >"$out" 2>&1 || rc=$?
  t1=$EPOCHREALTIME
  if [ "$rc" -ne 0 ]; then
    echo "bench: command failed ($rc): $1" >&2
    tail -n 20 "$out" >&2
    rm -f "$out"
    return "$rc"
  fi
  rm -f "$out"
  awk -v a="${t0/,/.}" -v b="${t1/,/.}" 'BEGIN { printf "%.6f\n", b - a }'
}

# bench_peak CMD: runs CMD once more, untimed, under GNU time; prints its peak
# resident set in KB.
bench_peak() {
  local out rc
  out=$(mktemp)
  rc=0
  /usr/bin/time -f '%M' -o "$out.t" bash -c "$1" >"$out" 2>&1 || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "bench: command failed ($rc): $1" >&2
    tail -n 20 "$out" >&2
    rm -f "$out" "$out.t"
    return "$rc"
  fi
  tail -n 1 "$out.t"
  rm -f "$out" "$out.t"
}

# _bench_stats "t1 t2 ...": prints "min median".
_bench_stats() {
  printf '%s\n' $1 | sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.3f %.3f\n", v[1], m }'
}

# bench_pair JOB SIZE HALVO_CMD PEER_CMD
# BENCH_PREPARE, when set, runs with bash -c before each timed run of either side,
# untimed (a job that writes a large answer file removes the last one there, so that
# no row counts the freeing of an earlier run's output).
# BENCH_INSTANCE, when set, is the same call as HALVO_CMD through a running instance
# (instance_command), timed in turn with the two others; its column shows its times and
# its median as a multiple of HALVO_CMD's. A job sets it for each row whose answer is
# longer than a megabyte, where the bridge's part shows, with HALVO_CMD answering in a
# process of its own (in_process_command).
# Ratio: how many times faster Halvo's median is than the peer's ("8.9x faster"),
# or slower ("1.4x slower"); with an instance figure, the instance's median (the road
# the window takes).
bench_pair() {
  local job=$1 size=$2 hcmd=$3 pcmd=$4 icmd=${BENCH_INSTANCE:-} i r ht=() it=() pt=() peak=0
  for ((i = 0; i < BENCH_RUNS; i++)); do
    [ -z "${BENCH_PREPARE:-}" ] || bash -c "$BENCH_PREPARE"
    r=$(bench_time "$hcmd") || return 1
    ht+=("$r")
    if [ -n "$icmd" ]; then
      [ -z "${BENCH_PREPARE:-}" ] || bash -c "$BENCH_PREPARE"
      r=$(bench_time "$icmd") || return 1
      it+=("$r")
    fi
    [ -z "${BENCH_PREPARE:-}" ] || bash -c "$BENCH_PREPARE"
    r=$(bench_time "$pcmd") || return 1
    pt+=("$r")
  done
  [ -z "${BENCH_PREPARE:-}" ] || bash -c "$BENCH_PREPARE"
  peak=$(bench_peak "$hcmd") || return 1
  local hs ps is="-"
  hs=$(_bench_stats "${ht[*]}")
  ps=$(_bench_stats "${pt[*]}")
  [ -z "$icmd" ] || is=$(_bench_stats "${it[*]}")
  awk -v job="$job" -v size="$size" -v h="$hs" -v p="$ps" -v ins="$is" -v peak="$peak" 'BEGIN {
    split(h, a, " "); split(p, b, " ")
    hm = a[2] > 0 ? a[2] : 0.001; pm = b[2] > 0 ? b[2] : 0.001
    inst = "-"; wm = hm
    if (ins != "-") {
      split(ins, c, " "); wm = c[2] > 0 ? c[2] : 0.001
      inst = sprintf("%9.3f/%-9.3f (%.2fx)", c[1], c[2], wm / hm)
    }
    ratio = (pm >= wm) ? sprintf("%.1fx faster", pm / wm) : sprintf("%.1fx slower", wm / pm)
    printf "%-28s %-14s %9.3f/%-9.3f %27s %9.3f/%-9.3f %16s %10.0f\n", job, size, a[1], a[2], inst, b[1], b[2], ratio,
      peak / 1024 }'
}
