#!/usr/bin/env bash
# The board pages over HTTP at 10^6 players, beside the game's JSON query for the same
# rows, on one server of eight cores (taskset, --threads 8) with wrk on the other cores:
#   GET /boards/distance?page=N   any of the 20,000 pages, at random (50 rows each)
#   GET /boards/distance          the first page, the one most asked for
#   GET /boards/distance?name=... a search by name (a scan of the names) and its 21 rows
#   POST /v1/request              LeaderboardDataRequest of 50 rows at a random offset, and
#                                 the top 11 the game asks for
# each from 256 keep-alive connections for SECONDS (default 10), then each page with its
# If-None-Match (answered 304). Needs 12 cores or more.
#   bench/service/board_pages.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-10}
connections=${FB_BENCH_CONNECTIONS:-256}
load=$PWD/build/release/tools/loadtest/fb-loadtest
server=$PWD/build/release/server/flingball-server
cores=$(nproc)
(( cores >= 12 )) || { echo "board_pages.sh wants 12 cores or more (eight for the server, the rest for wrk)" >&2; exit 2; }
wrk_threads=$((cores - 8 > 8 ? 8 : cores - 8))
work=$(mktemp -d /tmp/fb-pages-bench.XXXXXX)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$load" --players 1000000 --db "$work/board.db" --fill-only
# FB_BENCH_SERVER_ARGS: more options for the server (e.g. "--access-log /tmp/access.log").
# shellcheck disable=SC2086
taskset -c 0-7 "$server" --listen 127.0.0.1:0 --db "$work/board.db" --threads 8 --no-limits \
  --connections-per-address 100000 ${FB_BENCH_SERVER_ARGS:-} 2>"$work/server.log" &
server_pid=$!
until grep -q "started on" "$work/server.log"; do sleep 0.1; done
grep "started on" "$work/server.log"
port=$(sed -n 's/.*started on 127\.0\.0\.1:\([0-9]*\) .*/\1/p' "$work/server.log")
base=http://127.0.0.1:$port

token=$(curl -s "$base/v1/request" -d '{"@class":".DeviceAuthenticationRequest","deviceId":"pages-bench-device"}' |
  sed -n 's/.*"authToken":"\([^"]*\)".*/\1/p')
curl -s "$base/v1/request" -H "Authorization: Bearer $token" \
  -d '{"@class":".LogEventRequest","eventKey":"POST_END_DIST","DIST":123456}' >/dev/null

cat >"$work/random-page.lua" <<'LUA'
math.randomseed(7)
request = function() return wrk.format("GET", "/boards/distance?page=" .. math.random(1, 20000)) end
LUA
cat >"$work/random-json.lua" <<LUA
math.randomseed(7)
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.headers["Authorization"] = "Bearer $token"
request = function()
  return wrk.format(nil, "/v1/request", nil,
    '{"@class":".LeaderboardDataRequest","leaderboardShortCode":"LDR_END_DIST","entryCount":50,"offset":' ..
    (50 * math.random(0, 19999)) .. '}')
end
LUA
cat >"$work/top11-json.lua" <<LUA
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.headers["Authorization"] = "Bearer $token"
wrk.body = '{"@class":".LeaderboardDataRequest","leaderboardShortCode":"LDR_END_DIST","entryCount":11}'
LUA
etag=$(curl -s -D - -o /dev/null "$base/boards/distance" | sed -n 's/^[Ee][Tt]ag: \(.*\)\r$/\1/p')
cat >"$work/not-modified.lua" <<LUA
wrk.headers["If-None-Match"] = '$etag'
LUA

run() {  # name wrk-arguments...
  local name=$1; shift
  echo "== $name ($connections connections, ${seconds}s)"
  taskset -c "8-$((cores - 1))" wrk --latency -t"$wrk_threads" -c"$connections" -d"${seconds}s" --timeout 10s "$@" 2>&1 |
    grep -E "Requests/sec|Transfer/sec| 50%| 99%|Non-2xx|errors"
}
run "page N of 20,000, at random" -s "$work/random-page.lua" "$base"
run "the first page" "$base/boards/distance"
run "a search by name" "$base/boards/distance?name=Player+500000"
run "the first page, not modified (304)" -s "$work/not-modified.lua" "$base/boards/distance"
run "JSON: 50 rows at a random offset" -s "$work/random-json.lua" "$base/v1/request"
run "JSON: the game's top 11" -s "$work/top11-json.lua" "$base/v1/request"
echo "server resident: $(( $(awk '/VmRSS/ {print $2}' /proc/$server_pid/status) / 1024 )) MB"
