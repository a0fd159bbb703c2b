#!/usr/bin/env bash
# bench/window/window_figures.sh [ROUNDS]: the game in a window on a virtual X server of its
# own (Xvfb: OpenGL there is Mesa's, drawn by the processor), each figure beside a bare SDL
# window's in the same run (bare_window, SDL's default renderer). Release build.
#   first frame  from the start until the centre of the screen shows something (first_frame,
#                which looks at the X server; the data folder warm, as at a player's second
#                start), median of ROUNDS (5)
#   resident     VmRSS 10 s into the main menu and into Level20
#   CPU          the process's user + system time over 10 s of the main menu (after 8 s:
#                the loading scene is over), as a share of one core, at 60 frames a second
# The game plays as a player who has given a name (the welcome dialog is not over the menu).
# The game is measured with its default renderer (auto) and with --renderer gl beside it.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
rounds=${1:-5}
build="$root/build/release"
game="$build/flingball"
bare="$build/bench/window/bare_window"
probe="$build/bench/window/first_frame"
[ -x "$game" ] && [ -x "$bare" ] && [ -x "$probe" ] || { echo "build the Release tree first (scripts/build release)" >&2; exit 2; }
work=$(mktemp -d)
xvfb=
pid=
# Only what this script started, by its id (an empty id would be "kill 0": the whole group).
stop() {
  if [ -n "${pid:-}" ]; then kill "$pid" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap stop EXIT
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
export SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER SDL_RENDER_DRIVER WAYLAND_DISPLAY
ticks=$(getconf CLK_TCK)

median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# first_frame CMD...: the median time in ms until CMD shows its first frame.
first_frame() {
  "$probe" "$@" >/dev/null 2>&1 || true  # warms the data folder and the page cache
  for _ in $(seq "$rounds"); do "$probe" "$@" 2>/dev/null; done | median
}

# resident CMD...: VmRSS in MiB 10 s after the start.
resident() {
  "$@" >/dev/null 2>&1 &
  pid=$!
  sleep 10
  awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status"
  kill "$pid"; wait "$pid" 2>/dev/null || true
  pid=
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# cpu CMD...: the share of one core (%) over 10 s, after 8 s.
cpu() {
  "$@" >/dev/null 2>&1 &
  pid=$!
  sleep 8
  local a; a=$(cpu_ticks "$pid")
  sleep 10
  local b; b=$(cpu_ticks "$pid")
  awk -v a="$a" -v b="$b" -v t="$ticks" 'BEGIN {printf "%.1f", (b - a) * 100 / t / 10}'
  kill "$pid"; wait "$pid" 2>/dev/null || true
  pid=
}

# A player with a name, then a copy of that data folder for each way of drawing.
printf 'wait 1\ntext Bench\nkey return\nwait 1\nquit\n' >"$work/name.txt"
"$game" --headless --data-dir "$work/player" --script "$work/name.txt" >/dev/null 2>&1
cp -r "$work/player" "$work/data"
cp -r "$work/player" "$work/data-gl"
ours=("$game" --data-dir "$work/data")
gl=("$game" --renderer gl --data-dir "$work/data-gl")
echo "figure,ours,ours with --renderer gl,bare SDL window"
echo "first frame (ms),$(first_frame "${ours[@]}"),$(first_frame "${gl[@]}"),$(first_frame "$bare")"
echo "resident in the main menu (MiB),$(resident "${ours[@]}"),$(resident "${gl[@]}"),$(resident "$bare")"
echo "resident in Level20 (MiB),$(resident "${ours[@]}" --scene Level20),$(resident "${gl[@]}" --scene Level20),"
echo "CPU in the main menu (% of a core),$(cpu "${ours[@]}"),$(cpu "${gl[@]}"),$(cpu "$bare")"
