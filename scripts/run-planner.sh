#!/usr/bin/env bash
# Builds the planner (program, data file and the local test server) and runs it against that
# server on loopback, its default server. Arguments are passed to the program.
# Without a display the program runs under xvfb-run (a virtual X server), and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQF_TESTS=OFF -DQF_BENCH=OFF >/dev/null
cmake --build build/release --target Tidewell testserver -j"$(nproc)"

port=47800
answers() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
server_pid=""
stop_server() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null; true; }
trap stop_server EXIT
if answers; then
  echo "A server already answers on 127.0.0.1:$port; the planner uses it."
else
  data="${XDG_DATA_HOME:-$HOME/.local/share}/tidewell-testserver"
  mkdir -p "$data"
  build/release/tools/testserver --listen 127.0.0.1 --port "$port" --data "$data" &
  server_pid=$!
  for _ in $(seq 50); do answers && break; sleep 0.1; done
  answers || { echo "the test server did not start"; exit 1; }
fi

cd build/release
status=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  echo "No display: running the planner under xvfb-run (a virtual X server; nothing is shown)."
  xvfb-run -a ./Tidewell "$@" || status=$?
else
  ./Tidewell "$@" || status=$?
fi
exit $status
