#!/usr/bin/env bash
# The score service on PostgreSQL at 10^6 players, every node answering from its own memory:
# the load tool against one, two and four nodes (top-11 and around-me, 64 and 256
# connections), beside the embedded mode in the same run; each node's start-up; and the
# freshness of one node for posts made on another at 20,000 posts a second.
#   bench/service/scale_out.sh [SECONDS]
# Each node runs on two cores of its own (taskset), as does the embedded server; PostgreSQL
# has cores of its own and the load tool the rest, so that nodes do not share cores.
# Starts a private PostgreSQL cluster in a temporary folder (as "nobody" when run as root),
# on a unix socket only, and stops it at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-5}
players=1000000
pgbin=$(pg_config --bindir)
load=$PWD/build/release/tools/loadtest/fb-loadtest
server=$PWD/build/release/server/flingball-server
cores=$(nproc)
(( cores >= 12 )) || { echo "scale_out.sh wants 12 cores or more (two for each of four nodes, the rest for the load)" >&2; exit 2; }
work=$(mktemp -d /tmp/fb-scale-bench.XXXXXX)
chmod 755 "$work"
as=()
# setpriv runs the engine in place (no parent left in between), so $! is the engine itself.
if [ "$(id -u)" = 0 ]; then chown nobody "$work"; as=(setpriv --reuid=nobody --regid=nogroup --clear-groups); fi
pg_pid=
cleanup() {
  [ -n "$pg_pid" ] && kill -INT "$pg_pid" 2>/dev/null && wait "$pg_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Cores: node k on 2k and 2k+1 (k = 0..3), PostgreSQL on 8 and 9, the load on the rest.
pg_cores=8,9
load_cores=10-$((cores - 1))
load_threads=$((cores - 10))
# Each node the load tool starts takes the next pair of cores.
cat >"$work/node" <<NODE
#!/usr/bin/env bash
k=\$(cat "$work/next-node" 2>/dev/null || echo 0); echo \$(( (k + 1) % 4 )) >"$work/next-node"
exec taskset -c \$((2 * k)),\$((2 * k + 1)) "$server" --threads 2 "\$@"
NODE
chmod 755 "$work/node"

"${as[@]}" "$pgbin/initdb" -D "$work/pg" -U fb --auth=trust -E UTF8 --locale=C >/dev/null
taskset -c "$pg_cores" "${as[@]}" "$pgbin/postgres" -D "$work/pg" -k "$work" -c listen_addresses= \
  -c max_connections=300 -c shared_buffers=256MB >"$work/pg.log" 2>&1 &
pg_pid=$!
until "$pgbin/pg_isready" -q -h "$work" -U fb; do sleep 0.1; done
psql=("$pgbin/psql" -q -X -v ON_ERROR_STOP=1 -h "$work" -U fb -d postgres)
store="postgresql://fb@/postgres?host=$work"

# The schema is the server's own: start a node once, then fill the tables in SQL (the
# triggers that number changes are for the service's writes, not for a bulk fill).
"$server" --listen 127.0.0.1:0 --store "$store" 2>"$work/node.log" &
node=$!
until grep -q "started on" "$work/node.log"; do sleep 0.1; done
kill "$node"; wait "$node" || true
echo "== filling PostgreSQL with $players players"
time "${psql[@]}" <<SQL
SET session_replication_role = replica;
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

args=(--server "$work/node" --server-arg --connections-per-address --server-arg 100000)
for connections in 64 256; do
  echo "== embedded (SQLite) on two cores, $connections connections"
  echo 0 >"$work/next-node"
  taskset -c "$load_cores" "$load" --players $players --db "$work/embedded.db" --connections "$connections" \
    --threads "$load_threads" --seconds "$seconds" "${args[@]}" || true
  for n in 1 2 4; do
    echo "== $n node(s) on PostgreSQL, two cores each, $connections connections"
    echo 0 >"$work/next-node"
    taskset -c "$load_cores" "$load" --players $players --store "$store" --nodes "$n" --connections "$connections" \
      --threads "$load_threads" --seconds "$seconds" "${args[@]}" || true
  done
done
echo "== freshness: 20,000 posts a second spread over two nodes; each node's view of the other's"
echo 0 >"$work/next-node"
taskset -c "$load_cores" "$load" --players $players --store "$store" --nodes 2 --posts --rate 20000 \
  --connections 256 --threads "$load_threads" --seconds "$seconds" "${args[@]}" || true
