#!/usr/bin/env bash
# The X server goes away under a running planner (the session ends): the planner ends at once with
# one line and exit code 1, instead of spinning on the dead connection, and deletes the temporary
# folder of its run. Usage: display_lost.sh BUILD_DIR
set -u
build=$(cd "$1" && pwd)
[ -x "$build/Tidewell" ] && command -v Xvfb >/dev/null || { echo "skipped: needs Tidewell and Xvfb"; exit 77; }
work=$(mktemp -d)
export XDG_DATA_HOME=$work/data HOME=$work/home SDL_AUDIODRIVER=dummy TIDEWELL_SERVER=http://127.0.0.1:9
tmp=$work/tmp
mkdir "$tmp"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
Xvfb -displayfd 3 -nolisten tcp 3>"$work/display" 2>/dev/null &
xserver=$!
planner=""
cleanup() { kill "$xserver" $planner 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
# The ceilings (two minutes) only end a hang.
for _ in $(seq 1200); do grep -q -E "^[0-9]+$" "$work/display" && break; sleep 0.1; done
TMPDIR=$tmp DISPLAY=":$(cat "$work/display")" "$build/Tidewell" >"$work/out.log" 2>&1 &
planner=$!
for _ in $(seq 1200); do grep -q "^Entering main loop.$" "$work/out.log" && break; sleep 0.1; done
[ -n "$(ls -A "$tmp")" ] || { echo "FAIL: the running planner has no temporary folder in $tmp"; exit 1; }
kill "$xserver"
for _ in $(seq 1200); do kill -0 "$planner" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$planner" 2>/dev/null; then echo "FAIL: the planner runs on without its display"; exit 1; fi
wait "$planner"
code=$?
planner=""
[ "$code" -eq 1 ] || { echo "FAIL: exit code $code"; cat "$work/out.log"; exit 1; }
grep -q "^The connection to the display was lost; ending.$" "$work/out.log" || {
  echo "FAIL: no word of the lost display"; cat "$work/out.log"; exit 1; }
left=$(ls -A "$tmp")
[ -z "$left" ] || { echo "FAIL: the run's temporary folder is left: $left"; exit 1; }
