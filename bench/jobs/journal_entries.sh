# get_recent_journal_entries with 10,000 rows through the local REST server;
# the peer is curl asking the same server the same query.
#
# Timed in-process, as aggregated_summary.sh explains: the row counts the
# process's start-up (0.1 s at a load of 9) and the server's answer (the whole of
# curl's row, near enough), and the rest is the command's own work, writing
# the 4 MB answer from the body. The instance column is the same call on a
# running instance, as the window makes it.
set -euo pipefail
source "$BENCH_LIB"
source "$(dirname "$BENCH_LIB")/instance.sh"
source "$(dirname "$BENCH_LIB")/../scripts/pg-lib"
PG_DIR="$BENCH_WORK/journal_entries"

work="$BENCH_WORK/journal_entries"
db=bench_journal
mkdir -p "$work"
pg_create_db "$db"
pg_load_schema "$db" "$(dirname "$BENCH_LIB")/../db/schema.sql"
psql -q -v ON_ERROR_STOP=1 -d "$db" <<'SQL'
INSERT INTO journal_entries (date, gratitude_items, would_be_great_if, daily_affirmation, good_deed,
                             learned_today, amazing_things)
SELECT date '1990-01-01' + i,
       jsonb_build_array('family ' || i, 'sun', 'a "good" coffee ☕'),
       'finish the chapter ' || i,
       CASE WHEN i % 4 <> 0 THEN 'I am calm and focused, day ' || i END,
       'helped a neighbour carry ' || (i % 9) || ' boxes',
       CASE WHEN i % 2 = 0 THEN E'learned line one\nand line two ' || i END,
       'the sky at dusk, Grüße'
FROM generate_series(1, 10000) AS i;
SQL

key_file="$work/api-key"
(umask 077; echo "bench-key-$$" >"$key_file")
rm -f "$work/rest-port"
"$HALVO_BIN/halvo-rest-server" --database-url "postgres://postgres@127.0.0.1:${PGPORT}/$db" --port 0 \
  --api-key-file "$key_file" --port-file "$work/rest-port" >"$work/rest-server.log" 2>&1 &
rest_pid=$!
stop_all() { kill "$rest_pid" 2>/dev/null || true; wait "$rest_pid" 2>/dev/null || true; }
for _ in $(seq 1 100); do [ -s "$work/rest-port" ] && break; sleep 0.05; done
[ -s "$work/rest-port" ] || { tail "$work/rest-server.log" >&2; stop_all; exit 1; }
url="http://127.0.0.1:$(cat "$work/rest-port")"
key=$(cat "$key_file")

rm -rf "$work/home"
instance_store_set "$work/home" DATABASE_URL "postgres://postgres@127.0.0.1:${PGPORT}/$db" SUPABASE_URL "$url" \
  SUPABASE_KEY "$key"
trap stop_all EXIT
halvo_in_process "$work/home" "$work" get_recent_journal_entries '{"limit":10000}' >"$work/answer.json"
instance_start "$work/home" "$work"
trap 'instance_stop; stop_all' EXIT
instance_invoke get_recent_journal_entries '{"limit":10000}' | cmp -s - "$work/answer.json" ||
  { echo "journal_entries: the instance answers otherwise than a process of its own" >&2; exit 1; }
BENCH_INSTANCE=$(instance_command get_recent_journal_entries '{"limit":10000}')
bench_pair journal_entries "10000 rows" \
  "$(in_process_command "$work" get_recent_journal_entries '{"limit":10000}')" \
  "curl -sf -H 'apikey: $key' -H 'Authorization: Bearer $key' '$url/rest/v1/journal_entries?order=date.desc&limit=10000'"
unset BENCH_INSTANCE
instance_stop
stop_all
