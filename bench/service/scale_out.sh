#!/usr/bin/env bash
# The score service on PostgreSQL and Redis at 10^6 players: the load tool against one,
# two and four nodes (top-11 and around-me), beside the embedded mode in the same run,
# and the rebuild of Redis from PostgreSQL (a node's start-up on an empty Redis).
#   bench/service/scale_out.sh [SECONDS] [CONNECTIONS]
# FB_REDIS_ARGS: more redis-server options, e.g. "--io-threads 4 --io-threads-do-reads yes".
# Starts a private PostgreSQL cluster and redis-server in a temporary folder (as "nobody"
# when run as root), on unix sockets only, and stops them at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-5}
connections=${2:-64}
players=1000000
pgbin=/usr/lib/postgresql/15/bin
load=build/release/tools/loadtest/fb-loadtest
server=build/release/server/flingball-server
work=$(mktemp -d /tmp/fb-scale-bench.XXXXXX)
chmod 755 "$work"
as=()
# setpriv runs the engine in place (no parent left in between), so $! is the engine itself.
if [ "$(id -u)" = 0 ]; then chown nobody "$work"; as=(setpriv --reuid=nobody --regid=nogroup --clear-groups); fi
pg_pid=; redis_pid=
cleanup() {
  [ -n "$pg_pid" ] && kill -INT "$pg_pid" 2>/dev/null && wait "$pg_pid" 2>/dev/null || true
  [ -n "$redis_pid" ] && kill "$redis_pid" 2>/dev/null && wait "$redis_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"${as[@]}" "$pgbin/initdb" -D "$work/pg" -U fb --auth=trust -E UTF8 --locale=C >/dev/null
"${as[@]}" "$pgbin/postgres" -D "$work/pg" -k "$work" -c listen_addresses= -c max_connections=300 \
  -c shared_buffers=256MB >"$work/pg.log" 2>&1 &
pg_pid=$!
"${as[@]}" /usr/bin/redis-server --port 0 --unixsocket "$work/redis.sock" --unixsocketperm 777 --save '' \
  --appendonly no --dir "$work" ${FB_REDIS_ARGS:-} >"$work/redis.log" 2>&1 &
redis_pid=$!
until "$pgbin/pg_isready" -q -h "$work" -U fb; do sleep 0.1; done
until [ -S "$work/redis.sock" ]; do sleep 0.1; done
psql=("$pgbin/psql" -q -X -v ON_ERROR_STOP=1 -h "$work" -U fb -d postgres)
store="postgresql://fb@/postgres?host=$work"
ranks="redis+unix://$work/redis.sock"

# The schema is the server's own: start a node once, then fill the tables in SQL.
"$server" --listen 127.0.0.1:0 --store "$store" --ranks "$ranks" 2>"$work/node.log" &
node=$!
until grep -q "started on" "$work/node.log"; do sleep 0.1; done
kill "$node"; wait "$node" || true
echo "== filling PostgreSQL with $players players"
time "${psql[@]}" <<SQL
INSERT INTO players(id, device_hash, display_name, country, created_at)
  SELECT g, md5('load-device-' || g) || md5('device-load-' || g), 'Player ' || g,
         CASE WHEN g % 3 = 0 THEN 'GB' END, 0 FROM generate_series(1, $players) g;
SELECT setval('players_id_seq', $players);
INSERT INTO scores(board, player_id, value, reached_seq, reached_at)
  SELECT 'LDR_END_DIST', g, (random() * 200000)::bigint, nextval('reached_seq'), 0 FROM generate_series(1, $players) g;
INSERT INTO scores(board, player_id, value, reached_seq, reached_at)
  SELECT 'LDR_BAT_SMASH', g, (random() * 5000)::bigint, nextval('reached_seq'), 0
  FROM generate_series(1, $players) g WHERE g % 2 = 1;
VACUUM ANALYZE;
SQL
/usr/bin/redis-cli -s "$work/redis.sock" FLUSHALL >/dev/null

echo "== rebuild of Redis from PostgreSQL (first node's start-up on an empty Redis)"
for n in 1 2 4; do
  echo "== $n node(s) on PostgreSQL + Redis, $connections connections"
  "$load" --players $players --store "$store" --ranks "$ranks" --nodes "$n" --connections "$connections" \
    --seconds "$seconds" --server-arg --connections-per-address --server-arg 100000 || true
done
echo "== Redis memory at $players players"
/usr/bin/redis-cli -s "$work/redis.sock" INFO memory | grep -E "used_memory_human|used_memory_rss_human"
echo "== embedded (SQLite), $connections connections"
"$load" --players $players --db "$work/embedded.db" --connections "$connections" --seconds "$seconds" \
  --server-arg --connections-per-address --server-arg 100000 || true
