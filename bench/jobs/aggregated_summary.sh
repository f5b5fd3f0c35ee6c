# get_aggregated_summary over 100,000 tracking sessions (no window); the peer
# is psql fetching the same rows with the command's query.
#
# The halvo column is timed in-process (`halvo invoke` answering in a process of
# its own), as psql is: each row counts the process's start and set-up, 0.1 s at
# a load of 9 on eight cores (the same call of get_app_data_dir, which does no
# work, takes that long), and the rest is the command. The instance column is
# the window's road: the same call on a running instance (started once, its
# start not timed), its 17 MB answer framed over the socket.
set -euo pipefail
source "$BENCH_LIB"
source "$(dirname "$BENCH_LIB")/instance.sh"
source "$(dirname "$BENCH_LIB")/../scripts/pg-lib"
PG_DIR="$BENCH_WORK/aggregated_summary"

work="$BENCH_WORK/aggregated_summary"
db=bench_aggregated
mkdir -p "$work"
# The server is new on every run of scripts/bench: the rows are made each time.
pg_create_db "$db"
pg_load_schema "$db" "$(dirname "$BENCH_LIB")/../db/schema.sql"
psql -q -v ON_ERROR_STOP=1 -d "$db" <<'SQL'
INSERT INTO timehalvo (workspace, aspect, start_time, end_time, notes)
SELECT 'Workspace ' || (i % 7), 'Aspect ' || (i % 13),
       timestamptz '2020-01-01 08:00:00+00' + i * interval '37 minutes',
       CASE WHEN i % 1000 = 0 THEN NULL
            ELSE timestamptz '2020-01-01 08:00:00+00' + i * interval '37 minutes' + (5 + i % 90) * interval '1 minute' END,
       CASE WHEN i % 3 = 0 THEN 'note ' || i || ' "quoted" ü' END
FROM generate_series(1, 100000) AS i;
ANALYZE timehalvo;
SQL

rm -rf "$work/home"
instance_store_set "$work/home" DATABASE_URL "postgres://postgres@127.0.0.1:${PGPORT}/$db"
halvo_in_process "$work/home" "$work" get_aggregated_summary '{"filter":{}}' >"$work/answer.json"
instance_start "$work/home" "$work"
instance_invoke get_aggregated_summary '{"filter":{}}' | cmp -s - "$work/answer.json" ||
  { echo "aggregated_summary: the instance answers otherwise than a process of its own" >&2; exit 1; }
query="SELECT workspace, aspect, start_time, end_time, duration_seconds, notes FROM timehalvo ORDER BY start_time DESC"
BENCH_INSTANCE=$(instance_command get_aggregated_summary '{"filter":{}}')
bench_pair aggregated_summary "100000 sessions" \
  "$(in_process_command "$work" get_aggregated_summary '{"filter":{}}')" \
  "psql -X -q -At -d $db -c '$query'"
unset BENCH_INSTANCE
instance_stop
