#!/usr/bin/env bash
# The planner started as the README tells a user to, on a machine without a display, while another
# test server already runs: scripts/run-planner.sh must start and use a server of its own, say how
# to stop the planner, and on Ctrl-C (then on TERM) stop what it started and nothing else. Then
# TIDEWELL_SERVER points the planner at that other server. Usage: run_planner.sh BUILD_DIR
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
[ -x "$build/Tidewell" ] && [ -x "$build/tools/testserver" ] && command -v Xvfb >/dev/null || {
  echo "skipped: needs Tidewell, tools/testserver and Xvfb"; exit 77; }
work=$(mktemp -d)
export XDG_DATA_HOME=$work/data HOME=$work/home SDL_AUDIODRIVER=dummy
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER TIDEWELL_SERVER
status=0
fail() { echo "FAIL: $*"; status=1; }

# Waits for a line in a file; the ceiling (two minutes) only ends a hang.
await() { # file, extended pattern
  for _ in $(seq 1200); do grep -q -E "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  echo "FAIL: no line like '$2' in $1:"; cat "$1"; return 1
}
# Waits until the process has ended (same ceiling).
await_end() { # pid
  for _ in $(seq 1200); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}
pid_after() { # file, text before the pid
  grep -o -E "$2[0-9]+" "$1" | head -n1 | grep -o -E "[0-9]+$"
}

"$build/tools/testserver" --data "$work/other" --port 0 2>"$work/other.log" &
other=$!
started=() # what a failing script may leave behind
cleanup() {
  for pid in "${started[@]}" "$other"; do kill "$pid" 2>/dev/null; done
  wait "$other" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
await "$work/other.log" "listening on 127\.0\.0\.1:[0-9]+$" || exit 1
other_port=$(grep -o -E "[0-9]+$" "$work/other.log" | head -n1)

# 1. Its own server and display; Ctrl-C. (A shell gives a job started with & no Ctrl-C of its
# own; env gives it back, as a terminal would.)
cd "$work"
env --default-signal=INT TIDEWELL_BUILT="$build" bash "$root/scripts/run-planner.sh" -output planner.log \
  >"$work/run.log" 2>&1 &
script=$!
own_log=$XDG_DATA_HOME/tidewell-testserver/testserver.log
if await "$own_log" "update_check" && await "$work/run.log" "^Planner: pid"; then
  server=$(pid_after "$work/run.log" "Test server: http://127.0.0.1:[0-9]+ \(pid ")
  display=$(pid_after "$work/run.log" "virtual X server \(:[0-9]+, pid ")
  planner=$(pid_after "$work/run.log" "Planner: pid ")
  port=$(grep -o -E "Test server: http://127.0.0.1:[0-9]+" "$work/run.log" | grep -o -E "[0-9]+$")
  started+=($server $display $planner)
  [ -n "$server" ] && [ -n "$display" ] && [ -n "$planner" ] || fail "the script did not name what it started"
  [ "$port" != "$other_port" ] || fail "the script used the other server's port"
  grep -q "nothing is shown" "$work/run.log" || fail "no word that nothing is shown"
  grep -q "with Ctrl-C here, or with: kill $script" "$work/run.log" || fail "no word on how to stop the planner"
  kill -INT "$script"
  await_end "$script" || fail "Ctrl-C did not end the script"
  for pid in $server $display $planner; do kill -0 "$pid" 2>/dev/null && fail "pid $pid was left running"; done
  kill -0 "$other" 2>/dev/null || fail "the other server was stopped"
  grep -q "update_check" "$work/other.log" && fail "the planner spoke to the other server"
  grep -q "^Run_Start$" "$work/planner.log" || fail "-output planner.log was not written in the calling folder"
else
  fail "the planner did not reach its own server"; cat "$work/run.log"
fi
kill "$script" 2>/dev/null

# 2. Another server through TIDEWELL_SERVER; the kill the script names.
TIDEWELL_SERVER="http://127.0.0.1:$other_port" TIDEWELL_BUILT="$build" bash "$root/scripts/run-planner.sh" \
  -debugoutput debug.log >"$work/run2.log" 2>&1 &
script=$!
if await "$work/other.log" "update_check" && await "$work/run2.log" "^Planner: pid"; then
  grep -q "no test server started" "$work/run2.log" || fail "a server was started beside TIDEWELL_SERVER"
  planner=$(pid_after "$work/run2.log" "Planner: pid ")
  display=$(pid_after "$work/run2.log" "virtual X server \(:[0-9]+, pid ")
  started+=($planner $display)
  kill "$script"
  await_end "$script" || fail "TERM did not end the script"
  for pid in $planner $display; do kill -0 "$pid" 2>/dev/null && fail "pid $pid was left running"; done
  grep -q "^SavePrePend = $XDG_DATA_HOME/Tidewell/$" "$work/debug.log" || fail "the save folder is not in debug.log"
else
  fail "the planner did not reach TIDEWELL_SERVER"; cat "$work/run2.log"
fi
kill "$script" 2>/dev/null

# 3. A second start of its own server: the log still holds the first server's port, and only what
# the new server writes names the port the planner is sent to.
env --default-signal=INT TIDEWELL_BUILT="$build" bash "$root/scripts/run-planner.sh" >"$work/run3.log" 2>&1 &
script=$!
if await "$work/run3.log" "^Planner: pid"; then
  started+=($(pid_after "$work/run3.log" "Test server: http://127.0.0.1:[0-9]+ \(pid ")
    $(pid_after "$work/run3.log" "virtual X server \(:[0-9]+, pid ") $(pid_after "$work/run3.log" "Planner: pid "))
  again=$(grep -o -E "Test server: http://127.0.0.1:[0-9]+" "$work/run3.log" | grep -o -E "[0-9]+$")
  [ "$again" != "$port" ] || fail "the second start was sent to the first server's port $port"
  for _ in $(seq 1200); do [ "$(grep -c update_check "$own_log")" -ge 2 ] && break; sleep 0.1; done
  [ "$(grep -c update_check "$own_log")" -ge 2 ] || fail "the planner did not reach the second server"
  kill -INT "$script"
  await_end "$script" || fail "Ctrl-C did not end the second script"
else
  fail "the second start did not start the planner"; cat "$work/run3.log"
fi
kill "$script" 2>/dev/null
[ "$status" -eq 0 ] || cat "$work/run.log" "$work/run2.log" "$work/run3.log"
exit $status
