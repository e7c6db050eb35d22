#!/usr/bin/env bash
# Builds the planner (program, data file and the local test server) and runs it against a test
# server of its own, started on a free loopback port and named to the planner by TIDEWELL_SERVER.
# With TIDEWELL_SERVER already set the planner uses that server and none is started.
# Without a display the planner runs on a virtual X server (Xvfb) of its own.
# Arguments are passed to the program; relative paths in them are taken from the calling folder.
# Everything started here, and only that, is stopped when the planner ends, on Ctrl-C and on TERM.
#
#   TIDEWELL_BUILT=DIR  run the programs already built in DIR (no package install, no build)
#   QF_JOBS=N           build with N jobs (default: every core)
#   TIDEWELL_TEACHERS="a@b.cd e@f.gh"  e-mails the started test server makes teachers (--teacher)
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
root=$PWD

if [ -n "${TIDEWELL_BUILT:-}" ]; then
  build=$(cd "$TIDEWELL_BUILT" && pwd)
else
  bash scripts/install-packages.sh planner
  build=$root/build/release
  [ -f "$build/CMakeCache.txt" ] ||
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQF_TESTS=OFF -DQF_BENCH=OFF >/dev/null
  cmake --build "$build" --target Tidewell testserver -j"${QF_JOBS:-$(nproc)}"
fi

. "$root/scripts/started.sh" # `started`, stop_started, await_line
state=$(mktemp -d)
stop_all() {
  stop_started
  rm -rf "$state"
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ -z "${TIDEWELL_SERVER:-}" ]; then
  data="${XDG_DATA_HOME:-$HOME/.local/share}/tidewell-testserver"
  mkdir -p "$data"
  # The log keeps the lines of earlier runs: only what this server writes after them names its port.
  logged=$(stat -c %s "$data/testserver.log" 2>/dev/null || echo 0)
  read -r -a listed <<<"${TIDEWELL_TEACHERS:-}"
  teachers=()
  for email in "${listed[@]}"; do teachers+=(--teacher "$email"); done
  # Port 0: the system gives a free port, so a server some other program left running is never used.
  "$build/tools/testserver" --listen 127.0.0.1 --port 0 --data "$data" "${teachers[@]}" 2>>"$data/testserver.log" &
  started+=("$!")
  line=$(await_line "$data/testserver.log" "listening on 127\.0\.0\.1:[0-9]+$" "$logged" 300 "${started[-1]}" | tail -n1) || {
    echo "The test server did not start; its log: $data/testserver.log" >&2
    tail -c +$((logged + 1)) "$data/testserver.log" >&2
    exit 1
  }
  export TIDEWELL_SERVER="http://127.0.0.1:${line##*:}"
  echo "Test server: $TIDEWELL_SERVER (pid ${started[-1]}, data and log in $data)"
else
  echo "Server: $TIDEWELL_SERVER (TIDEWELL_SERVER; no test server started)"
  [ -z "${TIDEWELL_TEACHERS:-}" ] || echo "TIDEWELL_TEACHERS is left aside: it names teachers to a test server started here." >&2
fi

extra=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  # -displayfd: the X server takes a free display number itself and writes it once it answers.
  setsid Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$state/display" 2>"$state/xvfb.log" &
  started+=("$!")
  number=$(await_line "$state/display" "^[0-9]+$") || {
    echo "The virtual X server did not start:" >&2
    cat "$state/xvfb.log" >&2
    exit 1
  }
  export DISPLAY=":$number"
  echo "No display: the planner runs on a virtual X server ($DISPLAY, pid ${started[-1]}); nothing is shown."
  # Nobody could answer the error form there: an error is logged and ends the planner instead.
  extra=(-noerrors)
fi

(cd "$caller" && exec "$build/Tidewell" "${extra[@]}" "$@") &
started+=("$!")
planner=${started[-1]}
echo "Planner: pid $planner. Stop it by closing its window, with Ctrl-C here, or with: kill $$"
status=0
wait "$planner" || status=$?
exit $status
