# The commands that reach the database, the REST interface or an outside
# service, as a user of the hosted service has them: every byte to the
# database, to the REST server and to the loopback stand-ins of Oura, Yazio,
# Tuya and SwitchBot passes a relay (build/bin/hosted_road) that holds each
# chunk D ms in each direction (a round trip of 2·D). For each command, through
# a running instance, after one call that has spoken to every host it needs:
#   wall time at each D (median of BENCH_RUNS, default 3),
#   "RT": the dependent round trips the time shows, (t(D) - t(0)) / 2·D,
#   statements the database ran (its log, log_statement=all for the
#   instance's own role), REST requests, service requests,
#   client turns through the relays (each time the client spoke again after
#   an answer, summed over connections: requests sent at once on several
#   connections count one each), new connections per host,
#   and the floor: the fewest dependent round trips the command's own steps
#   allow, and that times the round trip.
# A new connection costs one round trip more, its TCP handshake (the relay holds
# its first bytes 2·D longer); the one or two of TLS are left out.
#
#   HOSTED_ROAD_DELAYS   the delays in ms, the first being the base of RT
#                        (default "0 30")
#   HOSTED_ROAD_ONLY     a regular expression: only the rows whose command matches
#                        (long_lists, tls_burst and start_unreachable_db name the
#                        sections after the table)
#
# It runs a PostgreSQL server of its own (its log counts the statements) and
# prints one markdown table, also kept in $BENCH_WORK/hosted_road/table.md; the
# database's log of each command's last call is in statements/NAME.D<delay>.log.
set -euo pipefail
source "$BENCH_LIB"
source "$(dirname "$BENCH_LIB")/instance.sh"
source "$(dirname "$BENCH_LIB")/../scripts/pg-lib"

work="$BENCH_WORK/hosted_road"
delays=(${HOSTED_ROAD_DELAYS:-0 30})
only=${HOSTED_ROAD_ONLY:-}
mkdir -p "$work/statements"
results="$work/results.txt"
: >"$results"

# The job's own database server, beside the one scripts/bench started.
unset PGPORT
pg_start "$work/pg"
pg_log="$PG_HOME/server.log"
db=hosted_road
app_role=halvo_bench_app
REST_PID=""
RELAY_PID=""
cleanup() {
  instance_stop
  if [ -n "$RELAY_PID" ]; then kill "$RELAY_PID" 2>/dev/null || true; wait "$RELAY_PID" 2>/dev/null || true; fi
  if [ -n "$REST_PID" ]; then kill "$REST_PID" 2>/dev/null || true; wait "$REST_PID" 2>/dev/null || true; fi
  pg_stop
}
trap cleanup EXIT

pg_create_db "$db"
pg_load_schema "$db" "$(dirname "$BENCH_LIB")/../db/schema.sql"
sql() { psql -q -X -v ON_ERROR_STOP=1 -d "$db" "$@" >/dev/null; }
sql <<SQL
DO \$\$ BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '$app_role') THEN CREATE ROLE $app_role SUPERUSER LOGIN; END IF;
END \$\$;
ALTER ROLE $app_role SET log_statement = 'all';
INSERT INTO roadmap_modules (name) SELECT 'Module ' || i FROM generate_series(1, 5) AS i;
INSERT INTO journal_entries (date, gratitude_items, would_be_great_if, daily_affirmation, good_deed,
                             learned_today, amazing_things)
SELECT current_date - i, jsonb_build_array('family ' || i, 'sun'), 'finish the chapter ' || i,
       'I am calm, day ' || i, 'helped a neighbour', 'learned ' || i, 'the sky at dusk'
FROM generate_series(1, 200) AS i;
-- Three sessions a day this month, up to yesterday, in two workspaces.
INSERT INTO timehalvo (workspace, aspect, start_time, end_time, notes)
SELECT w, a, d + time '09:00' + (k * interval '2 hours'), d + time '10:15' + (k * interval '2 hours'), 'bench'
FROM generate_series(date_trunc('month', current_date), current_date - 1, interval '1 day') AS d,
     generate_series(0, 2) AS k,
     (VALUES ('Work', 'Code'), ('Privat', 'Sport')) AS wa(w, a)
WHERE k < 2 OR w = 'Work';
SQL

key_file="$work/api-key"
(umask 077; echo "bench-key-$$" >"$key_file")
key=$(cat "$key_file")
rm -f "$work/rest-port"
"$HALVO_BIN/halvo-rest-server" --database-url "postgres://postgres@127.0.0.1:${PGPORT}/$db" --port 0 \
  --api-key-file "$key_file" --port-file "$work/rest-port" >"$work/rest-server.log" 2>&1 &
REST_PID=$!
for _ in $(seq 1 100); do [ -s "$work/rest-port" ] && break; sleep 0.05; done
[ -s "$work/rest-port" ] || { tail "$work/rest-server.log" >&2; exit 1; }
rest_port=$(cat "$work/rest-port")

# ---- the commands -----------------------------------------------------------------
today=$(date -u +%F)
yesterday=$(date -u -d yesterday +%F)
week_start=$(date -u -d '6 days ago' +%F)

aspect() { printf '{"hours":%s,"status":"Include","carryover":true,"count_hours":true,"count_plan":false,"color":"#%s"}' "$1" "$2"; }
planning_config=$(python3 - <<'PY'
import json
aspect = lambda h, c: {"hours": h, "status": "Include", "carryover": True, "count_hours": True, "count_plan": False,
                       "color": c}
config = {"settings": {"daily_capacity_weekday": 6, "daily_capacity_weekend": 3, "minimum_chunk_hours": 0.5,
                       "chunk_size": 1, "max_chunk_per_task": 3}}
for w, names in {"Work": ["Code", "Review", "Ops", "Docs"], "Privat": ["Sport", "Reading", "Music", "Garden"],
                 "Pavix": ["Programming", "Design", "Support", "Sales"]}.items():
    config[w] = {n: aspect(10 + 3 * i, "#%02x%02x%02x" % (40 * i, 80, 200)) for i, n in enumerate(names)}
print(json.dumps({"config": config}))
PY
)
withings_batch=$(python3 - <<'PY'
import datetime, json
start = datetime.date(2024, 1, 1)
ms = [{"measurement_date": str(start + datetime.timedelta(days=i)),
       "measurement_timestamp": f"{start + datetime.timedelta(days=i)}T07:15:00Z",
       "weight_kg": 80 + i / 10, "fat_ratio": 18.5, "device_id": "dev-1", "withings_user_id": "u-9"} for i in range(30)]
print(json.dumps({"request": {"measurements": ms}}))
PY
)
affirmations=$(python3 -c '
import json
print(json.dumps({"affirmations": [{"text": f"I am calm and focused ({i})",
                                    "affirmationType": "Morning" if i % 2 else "Evening"} for i in range(10)]}))')
gaps="{\"request\":{\"start_date\":\"$yesterday\",\"daily_hours\":[{\"date\":\"$yesterday\",\"hours\":4.0}]}}"

# One row: NAME|SIZE|JSON|PREPARE|FLOOR. PREPARE runs untimed before every call (sql: straight
# to the database, not through the relay). FLOOR: the dependent round trips the command's own
# steps leave when every statement that waits on nothing goes out with the others and every
# connection is kept: a read or write, 1; the planning configuration's load, its two reads at
# once, 1; a save of the tree, the workspace inserts, their ids, the aspect checks, the aspect
# writes with the commit, 4; an aspect's check and insert, 2; the shortfalls, the configuration
# beside the month's sessions (the REST read), 1, and the gaps' execution its insert besides, 2;
# the 30 measurements' upserts, 1; ten affirmations, one insert after another, 10; an Oura day,
# the fifteen endpoints at once then the stored day (found equal: no write), 2, and a week,
# 2 a day and the write of the six days not yet equal, 20; Tuya's list and its 17 devices'
# properties one at a time, 18; Yazio's login then the read, 2.
rows=(
  "fetch_roadmap_modules|5 rows|{}||1"
  "get_recent_journal_entries|30 of 200|{\"limit\":30}||1"
  "insert_roadmap_module|1 row|{\"name\":\"Bench module\"}|sql -c \"DELETE FROM roadmap_modules WHERE name = 'Bench module'\"|1"
  "load_workspace_config|12 aspects|{}||1"
  "save_workspace_config|12 aspects|$planning_config||4"
  "add_aspect_cmd|1 aspect|{\"workspaceName\":\"Work\",\"aspectName\":\"Bench\",\"aspectConfig\":$(aspect 2 abcdef)}|sql -c \"DELETE FROM workspace_items WHERE kind = 'aspect' AND name = 'Bench'\"|2"
  "calculate_shortfalls|month|{}||1"
  "preview_tracking_gaps|1 day|$gaps||1"
  "preview_shortfall_impact|1 day|$gaps||1"
  "execute_tracking_gaps|1 day|$gaps|sql -c \"DELETE FROM timehalvo WHERE notes LIKE '%Backfill%'\"|2"
  "withings_sync_to_supabase|30 measurements|$withings_batch|sql -c \"TRUNCATE withings_measurements\"|1"
  "get_withings_measurement_count|30 rows|{}||1"
  "create_affirmation|1 row|{\"req\":{\"text\":\"I am here\",\"affirmationType\":\"Morning\"}}||1"
  "batch_create_affirmations|10|$affirmations|sql -c \"TRUNCATE affirmations\"|10"
  "sync_oura_data|1 day|{\"date\":\"$today\"}||2"
  "sync_oura_history|7 days|{\"start\":\"$week_start\",\"end\":\"$today\"}||20"
  "tuya_get_devices|17 online|{}|sleep 1.1|18"
  "get_yazio_daily_calories|1 day|{\"date\":\"$today\"}||2"
  "fetch_switchbot_devices|3 devices|{}||1"
)

# The diagnostics, the step streak and the year's on-track factor, whose reads need nothing
# from each other: a diagnostic's statements go out in one round trip, the streak's two
# reads too, and the factor reads the configuration beside the year's sessions (REST).
# Floor 1 each. Sixty stored Oura days before the week the Oura rows sync, for the streak.
together_reads_rows() {
  sql <<SQL
INSERT INTO oura_data (date, activity, day_finalized)
SELECT current_date - i, jsonb_build_object('steps', 9000 + 37 * i), true FROM generate_series(10, 69) AS i
ON CONFLICT (date) DO NOTHING;
SQL
  rows+=(
    "debug_tracking_status|month's sessions|{}||1"
    "debug_settings_table|5 rows|{}||1"
    "debug_workspaces_table|the tree|{}||1"
    "debug_database_content|settings, tree|{}||1"
    "get_step_streak|60 days|{}||1"
    "calculate_annual_on_track_factor|year|{}||1"
  )
}
together_reads_rows

start_relay() {  # start_relay DELAY_MS: the relay, each way delayed; port NAME prints the port of one route
  rm -f "$work/ports"
  coproc RELAY { exec "$HALVO_BIN/hosted_road" --delay-ms "$1" --ports-file "$work/ports" \
    --route "db=127.0.0.1:$PGPORT" --route "rest=127.0.0.1:$rest_port" 2>"$work/relay.log"; }
  for _ in $(seq 1 100); do [ -s "$work/ports" ] && break; sleep 0.05; done
  [ -s "$work/ports" ] || { cat "$work/relay.log" >&2; exit 1; }
}
port() { awk -v n="$1" '$1 == n { print $2 }' "$work/ports"; }
stop_relay() {
  printf 'quit\n' >&"${RELAY[1]}" 2>/dev/null || true
  wait "$RELAY_PID" 2>/dev/null || true
  RELAY_PID=""
}

relay_cmd() {  # relay_cmd LINE: sends a line to the relay, prints its answer up to "end"/"ok"
  local line
  printf '%s\n' "$1" >&"${RELAY[1]}"
  while IFS= read -r -t 30 line <&"${RELAY[0]}"; do
    case $line in end | ok) return 0 ;; *) printf '%s\n' "$line" ;; esac
  done
  echo "hosted_road: the relay did not answer $1" >&2
  return 1
}

log_size() { pg_as stat -c %s "$pg_log"; }
statements_since() {  # statements the instance's role ran since the log had size $1
  # as "STATEMENTS SETTINGS": the pool's session settings, sent with the statements, apart
  pg_as tail -c +"$(($1 + 1))" "$pg_log" | awk '/LOG:  (statement|execute [^:]*):/ {
    if ($0 ~ /set_config\(/) s++; else n++ } END { printf "%d %d", n, s }'
}

call() {  # call NAME JSON: one call through the instance; fails with its error text
  local out rc=0
  out=$(instance_invoke "$1" "$2" 2>&1) || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "hosted_road: $1 failed ($rc): ${out:0:400}" >&2
    return 1
  fi
}

for d in "${delays[@]}"; do
  start_relay "$d"

  home="$work/home-$d"
  rm -rf "$home"
  instance_store_set "$home" DATABASE_URL "postgres://$app_role@127.0.0.1:$(port db)/$db" \
    SUPABASE_URL "http://127.0.0.1:$(port rest)" SUPABASE_KEY "$key"
  export HALVO_OURA_BASE_URL="http://127.0.0.1:$(port oura)"
  export HALVO_YAZIO_BASE_URL="http://127.0.0.1:$(port yazio)/v15" HALVO_YAZIO_CLIENT_ID=1_testclientid \
    HALVO_YAZIO_CLIENT_SECRET=testsecret
  export HALVO_TUYA_BASE_URL="http://127.0.0.1:$(port tuya)"
  export HALVO_SWITCHBOT_BASE_URL="http://127.0.0.1:$(port switchbot)"
  instance_start "$home" "$work"
  trap cleanup EXIT  # instance_start set its own
  call set_oura_token '{"token":"oura-test-token"}'
  call tuya_init '{"config":{"access_id":"testaccessid","access_key":"testaccesskey"}}'
  call set_switchbot_token '{"token":"bench-token"}'
  call set_switchbot_secret '{"secret":"bench-secret"}'
  call store_yazio_credentials '{"username":"anna","password":"secret"}'
  call save_workspace_config "$planning_config"

  for row in "${rows[@]}"; do
    IFS='|' read -r name size args prepare floor <<<"$row"
    [ -z "$only" ] || [[ $name =~ $only ]] || continue
    [ -z "$prepare" ] || eval "$prepare"
    call "$name" "$args"  # the first call: every host spoken to
    cmd=$(instance_command "$name" "$args")
    for ((i = 0; i < BENCH_RUNS; i++)); do
      [ -z "$prepare" ] || eval "$prepare"
      relay_cmd reset >/dev/null
      before=$(log_size)
      t=$(bench_time "$cmd") || exit 1
      counts=$(relay_cmd counts)
      statements=$(statements_since "$before")
      pg_as tail -c +"$((before + 1))" "$pg_log" >"$work/statements/$name.D$d.log" || true
      # d name size floor time statements, then per relay: name connections turns requests
      echo "$d|$name|$size|$floor|$t|$statements|$(awk '{ printf "%s %s %s %s;", $1, $2, $3, $6 }' <<<"$counts")" >>"$results"
    done
  done
  instance_stop
  stop_relay
done

python3 - "$results" "${delays[@]}" >"$work/table.md" <<'PY'
import statistics, sys
path, delays = sys.argv[1], [int(d) for d in sys.argv[2:]]
rows = {}   # name -> {"size", "floor", d -> [runs]}
order = []
for line in open(path, encoding="utf-8"):
    d, name, size, floor, t, statements, relays = line.rstrip("\n").split("|")
    if name not in rows:
        rows[name] = {"size": size, "floor": int(floor)}
        order.append(name)
    counts = {}
    for part in relays.split(";"):
        if part.strip():
            host, conns, turns, requests = part.split()
            counts[host] = (int(conns), int(turns), requests)
    rows[name].setdefault(int(d), []).append((float(t), statements, counts))

base, far = delays[0], delays[-1]
rt = 2 * far
def ms(x): return f"{x * 1000:.0f}"
def hosts(counts, what):
    parts = [f"{h} {c[what]}" for h, c in counts.items() if c[0] or c[1]]
    return ", ".join(parts) or "0"
head = ["command", "size"] + [f"ms at {d}" for d in delays]
head += [f"RT (Δ/{rt} ms)", "statements (+settings)", "REST req.", "service req.", f"client turns at {far}", f"new conn. at {far}",
         "floor RT", f"floor ms at {far}"]
print(f"Hosted road: every byte held D ms each way (round trip {rt} ms at D = {far}); median of "
      f"{len(rows[order[0]][far]) if order else 0} calls through a running instance, after a first call.")
print()
print("| " + " | ".join(head) + " |")
print("|" + "|".join(["---"] * 2 + ["---:"] * (len(head) - 2)) + "|")
for name in order:
    r = rows[name]
    med = {d: statistics.median(x[0] for x in r[d]) for d in delays if d in r}
    last = r[far][-1] if far in r else r[base][-1]
    counts = last[2]
    trips = (med[far] - med[base]) / (rt / 1000) if far != base and far in med and base in med else float("nan")
    service = [c[2] for h, c in counts.items() if h not in ("db", "rest") and c[2] != "0"]
    cells = [f"`{name}`", r["size"]] + [ms(med[d]) if d in med else "-" for d in delays]
    statements, settings = last[1].split()
    cells += [f"{trips:.1f}", statements + (f" (+{settings})" if settings != "0" else ""), counts.get("rest", (0, 0, "-"))[1].__str__(),
              str(sum(int(s) for s in service)) if service else "0", hosts(counts, 1), hosts(counts, 0),
              str(r["floor"]), str(r["floor"] * rt)]
    print("| " + " | ".join(cells) + " |")
print()
print(f"RT: (median at {far} - median at {base}) / {rt} ms, the dependent round trips the wall time shows. Statements: "
      "those the database logged for the instance's role, the pool's session settings apart. Client turns: times the "
      "client spoke again after an answer, per host, summed over its connections. New connections are charged a TCP "
      "handshake (one round trip), not TLS. Floor: the fewest dependent round trips the command's own steps allow "
      "(see the job's rows).")
PY
cat "$work/table.md"

# ---- long lists: the pages of a listing against one plain GET of its rows -------------
# The journal listing and the tracking list of 10,000 rows each, through a running
# instance (its reader asks pages of 1,000 rows, the pages after the first together once
# the first named the total), beside one plain GET of the same rows by curl (a new
# connection each time, as a user's one-off request has it), both through the relay,
# alternating, BENCH_RUNS times at each delay: medians, the ratio, and the instance's REST
# client turns for the list (each request, as the pages asked together go on connections of
# their own). It runs after the table above: it replaces the journal and tracking rows that
# the commands there read. HOSTED_ROAD_ONLY=long_lists runs it alone (skips the table's rows).
#   HOSTED_ROAD_BASELINE_BIN   a folder with `halvo` and `halvo-app` of another build, whose
#                              instance is timed the same way after this build's, at each delay
#                              (the rows marked "baseline")
long_lists() {
  local from d name size args path r i t cmd get answer counts
  from=$(date -u -d '10001 days ago' +%F)
  sql <<SQL
TRUNCATE journal_entries;
INSERT INTO journal_entries (date, gratitude_items, would_be_great_if, daily_affirmation, good_deed,
                             learned_today, amazing_things)
SELECT current_date - i, jsonb_build_array('family ' || i, 'sun'), 'finish the chapter ' || i,
       'I am calm, day ' || i, 'helped a neighbour', 'learned ' || i, 'the sky at dusk'
FROM generate_series(1, 10000) AS i;
TRUNCATE timehalvo;
INSERT INTO timehalvo (workspace, aspect, start_time, end_time, notes, created_at)
SELECT 'Work', 'Code', timestamptz '2020-01-01' + i * interval '3 hours',
       timestamptz '2020-01-01' + i * interval '3 hours' + interval '75 minutes', 'bench ' || i,
       timestamptz '2020-01-01' + i * interval '3 hours'
FROM generate_series(1, 10000) AS i;
SQL
  # NAME|SIZE|JSON|the same rows' REST path
  local lists=(
    "get_journal_entries_range|10000 entries|{\"startDate\":\"$from\",\"endDate\":\"$today\"}|/rest/v1/journal_entries?date=gte.$from&date=lte.$today&order=date.desc"
    "fetch_tracking_sessions|10000 sessions|{}|/rest/v1/timehalvo?select=*&order=created_at.asc,id.asc"
  )
  local out="$work/long_lists.txt"
  : >"$out"
  for d in "${delays[@]}"; do
    start_relay "$d"
    local build own_bin=$HALVO_BIN
    for build in this ${HOSTED_ROAD_BASELINE_BIN:+baseline}; do
      [ "$build" = this ] || HALVO_BIN=$HOSTED_ROAD_BASELINE_BIN
      home="$work/lists-home-$d-$build"
      rm -rf "$home"
      instance_store_set "$home" DATABASE_URL "postgres://$app_role@127.0.0.1:$(port db)/$db" \
        SUPABASE_URL "http://127.0.0.1:$(port rest)" SUPABASE_KEY "$key"
      instance_start "$home" "$work"
      trap cleanup EXIT
      for r in "${lists[@]}"; do
        IFS='|' read -r name size args path <<<"$r"
        answer=$(instance_invoke "$name" "$args") || { echo "hosted_road: $name failed: ${answer:0:400}" >&2; exit 1; }
        get="curl -sf -o /dev/null -H 'apikey: $key' -H 'Authorization: Bearer $key' 'http://127.0.0.1:$(port rest)$path'"
        # Both read every row.
        # (the tracking list answers the rows' text as a JSON string)
        python3 -c 'import json, sys
a = json.load(sys.stdin)
a = json.loads(a) if isinstance(a, str) else a
sys.exit(len(a if isinstance(a, list) else a["data"]) != 10000)' \
          <<<"$answer" || { echo "hosted_road: $name did not answer 10000 rows" >&2; exit 1; }
        [ "$(bash -c "${get/-o \/dev\/null/}" | python3 -c 'import json, sys; print(len(json.load(sys.stdin)))')" = 10000 ] ||
          { echo "hosted_road: the plain GET of $name did not answer 10000 rows" >&2; exit 1; }
        cmd=$(instance_command "$name" "$args")
        for ((i = 0; i < BENCH_RUNS; i++)); do
          relay_cmd reset >/dev/null
          t=$(bench_time "$cmd") || exit 1
          counts=$(relay_cmd counts)
          counts=$(awk '$1 == "rest" { print $3 }' <<<"$counts")
          echo "$d|$name|$size|$build|list|$t|$counts" >>"$out"
          t=$(bench_time "$get") || exit 1
          echo "$d|$name|$size|$build|get|$t|1" >>"$out"
        done
      done
      instance_stop
      HALVO_BIN=$own_bin
    done
    stop_relay
  done
  python3 - "$out" >"$work/long_lists.md" <<'PY'
import statistics, sys
runs = {}
order = []
for line in open(sys.argv[1], encoding="utf-8"):
    d, name, size, build, kind, t, turns = line.rstrip("\n").split("|")
    key = (int(d), name, build)
    if key not in runs:
        runs[key] = {"size": size, "list": [], "get": [], "turns": turns}
        order.append(key)
    runs[key][kind].append(float(t))
    if kind == "list":
        runs[key]["turns"] = turns
print("Long lists through the relay (D ms each way): the command through a running instance against one plain GET "
      "of the same rows (curl, a new connection), alternating; medians of %d runs." %
      (len(runs[order[0]]["list"]) if order else 0))
print()
print("| command | rows | build | D ms | list ms | plain GET ms | list / GET | client turns |")
print("|---|---|---|---:|---:|---:|---:|---:|")
for key in order:
    r = runs[key]
    lm, gm = statistics.median(r["list"]), statistics.median(r["get"])
    print(f"| `{key[1]}` | {r['size']} | {key[2]} | {key[0]} | {lm * 1000:.0f} | {gm * 1000:.0f} | {lm / gm:.2f} | "
          f"{r['turns']} |")
PY
  cat "$work/long_lists.md"
}
if [ -z "$only" ] || [[ long_lists =~ $only ]]; then long_lists; fi

# The road's two figures that need no relay of this job's: the first burst of
# TLS connections by trust store, and a start whose stored database address
# does not answer (bench/tls_trust_store.sh, bench/start_unreachable_db.sh).
if [ -z "$only" ] || [[ tls_burst =~ $only ]]; then bash "$(dirname "$BENCH_LIB")/tls_trust_store.sh"; fi
if [ -z "$only" ] || [[ start_unreachable_db =~ $only ]]; then
  RUNS=$BENCH_RUNS bash "$(dirname "$BENCH_LIB")/start_unreachable_db.sh" "$(dirname "$HALVO_BIN")"
fi
