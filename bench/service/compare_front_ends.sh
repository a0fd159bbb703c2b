#!/usr/bin/env bash
# Old front end against new in one run, on the same 10^6 players: fb-loadtest and wrk at
# 1, 8, 64, 512 and 4096 connections (top-11 and around-me), posts with group commit
# against one transaction per post, start-up time and memory.
#   bench/service/compare_front_ends.sh OLD_SERVER [SECONDS]
# OLD_SERVER: a flingball-server built from an older commit, e.g. in a separate build folder:
#   git worktree add /tmp/fb-old e6d0ee5 && cmake -S /tmp/fb-old -B /tmp/fb-old/build -DFB_UNIT_TESTS=OFF \
#     && cmake --build /tmp/fb-old/build --target flingball-server
set -euo pipefail
cd "$(dirname "$0")/../.."
old=${1:?usage: compare_front_ends.sh OLD_SERVER [SECONDS]}
seconds=${2:-5}
load=build/release/tools/loadtest/fb-loadtest
new=build/release/server/flingball-server
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One fill, copied; the old server's copy is taken back to the first schema (sessions
# without their last use), which is all that differs.
"$load" --players 1000000 --db "$work/new.db" --fill-only
sqlite3 "$work/new.db" "PRAGMA wal_checkpoint(TRUNCATE)" >/dev/null
cp "$work/new.db" "$work/old.db"
sqlite3 "$work/old.db" "ALTER TABLE sessions DROP COLUMN last_used_at; PRAGMA user_version = 1"

run() {  # name server db extra...
  local name=$1 server=$2 db=$3; shift 3
  echo "== $name $*"
  "$load" --players 1000000 --no-fill --db "$db" --server "$server" --seconds "$seconds" "$@" || true
}
for c in 1 8 64 512 4096; do
  run old "$old" "$work/old.db" --connections "$c" --wrk
  run new "$new" "$work/new.db" --connections "$c" --wrk --server-arg --connections-per-address --server-arg 100000
done
run "posts, group commit" "$new" "$work/new.db" --connections 64 --posts \
  --server-arg --connections-per-address --server-arg 100000
run "posts, one transaction each" "$new" "$work/new.db" --connections 64 --posts --server-arg --no-group-commit \
  --server-arg --connections-per-address --server-arg 100000
run "posts, old front end" "$old" "$work/old.db" --connections 64 --posts
