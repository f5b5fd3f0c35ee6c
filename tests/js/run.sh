#!/usr/bin/env bash
# Drives halvo-rest-server with the published PostgREST and storage clients
# (pinned in package.json / package-lock.json) over the throwaway PostgreSQL.
#   tests/js/run.sh BUILD_DIR [SCRIPT...]   the scripts (all *.test.js when none)
#   tests/js/run.sh BUILD_DIR --install     only install the clients
# Needs node and npm, and HALVO_TEST_PG_ADMIN_URL (scripts/test sets it);
# without them it says why and exits 77, which CTest counts as skipped.
# The clients are installed once into BUILD_DIR/js-clients (under a lock, so
# scripts may start side by side) and again only when the lock file changes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run.sh BUILD_DIR [SCRIPT...]}" && pwd)
shift
skip() { echo "SKIPPED: $*"; exit 77; }

command -v node >/dev/null || skip "node is not installed"
command -v npm >/dev/null || skip "npm is not installed"

# --- the clients, cached in the build folder ---------------------------------
deps="$build/js-clients"
stamp="$deps/.lock-sha256"
want=$(sha256sum "$here/package-lock.json" | cut -d' ' -f1)
exec 9>"$build/js-clients.lock"
flock 9
if [ ! -d "$deps/node_modules" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$want" ]; then
  rm -rf "$deps"
  mkdir -p "$deps"
  cp "$here/package.json" "$here/package-lock.json" "$deps/"
  echo "installing the pinned clients into $deps"
  # Bounded: an unreachable registry fails here within minutes, never hangs.
  if ! (cd "$deps" && timeout 300 npm ci --no-audit --no-fund --ignore-scripts \
          --fetch-timeout=30000 --fetch-retries=1 --fetch-retry-maxtimeout=10000 >"$deps/npm.log" 2>&1); then
    echo "npm ci failed (registry unreachable?); its log:" >&2
    tail -n 20 "$deps/npm.log" >&2
    rm -rf "$deps/node_modules"
    exit 1
  fi
  echo "$want" >"$stamp"
fi
flock -u 9
[ "${1:-}" = "--install" ] && exit 0

command -v psql >/dev/null || skip "psql is not installed"
[ -n "${HALVO_TEST_PG_ADMIN_URL:-}" ] || skip "HALVO_TEST_PG_ADMIN_URL is not set (scripts/test starts the database)"
server="$build/bin/halvo-rest-server"
[ -x "$server" ] || { echo "not built: $server" >&2; exit 1; }

# --- a database of our own with the fixture ----------------------------------
db="halvo_js_$$_$RANDOM"
admin="$HALVO_TEST_PG_ADMIN_URL"
db_url="${admin%/*}/$db"
work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  psql -q "$admin" -c "DROP DATABASE IF EXISTS \"$db\"" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
psql -q -v ON_ERROR_STOP=1 "$admin" -c "CREATE DATABASE \"$db\"" >/dev/null
PGOPTIONS="-c client_min_messages=warning" psql -q -v ON_ERROR_STOP=1 "$db_url" -f "$here/fixture.sql" >/dev/null

# --- the server on a free loopback port --------------------------------------
key="js-client-test-key"
echo "$key" >"$work/key"
"$server" --database-url "$db_url" --port 0 --api-key-file "$work/key" --port-file "$work/port" \
  >"$work/server.log" 2>&1 &
pid=$!
for _ in $(seq 1 200); do
  [ -s "$work/port" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/server.log" >&2; exit 1; }
  sleep 0.05
done
[ -s "$work/port" ] || { echo "halvo-rest-server did not report its port" >&2; exit 1; }

# --- one script per area -----------------------------------------------------
scripts=("$@")
[ ${#scripts[@]} -gt 0 ] || scripts=("$here"/*.test.js)
export HALVO_REST_URL="http://127.0.0.1:$(tr -d '\n' <"$work/port")" HALVO_REST_KEY="$key"
export HALVO_TEST_DATABASE_URL="$db_url" NODE_PATH="$deps/node_modules"
status=0
node --test --test-reporter=spec "${scripts[@]}" || status=$?
kill -0 "$pid" 2>/dev/null || { echo "halvo-rest-server died during the tests" >&2; status=1; }
exit $status
