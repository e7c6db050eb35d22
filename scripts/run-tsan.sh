#!/usr/bin/env bash
# Builds the ThreadSanitizer configuration (QF_SANITIZE=thread, clang) and runs the test areas
# whose code runs on several threads: the job manager, objects with the collector's thread, the
# HTTP client when its tests exist (tests/http or tests/networking), the sockets with the
# WebSocket client's thread (tests/network), the test server (its connection threads, the pause
# and restart of its listener), the planner (run in child processes against the server in the
# test's own) and the audio engine (its output, null-device, capture and decoding threads). Any
# report fails the run (halt_on_error).
#
# Usage: scripts/run-tsan.sh [jobs]   (default 2)
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-2}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp}
areas=(jobs objects http networking network testserver planner zdal)
targets=()
for area in "${areas[@]}"; do
  [ -d "tests/$area" ] && targets+=("test_$area")
done
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Test -DQF_SANITIZE=thread -DQF_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null || exit 1
cmake --build build/tsan -j"$jobs" --target "${targets[@]}" || exit 1
status=0
for target in "${targets[@]}"; do
  echo "ThreadSanitizer: $target"
  "build/tsan/tests/$target" --gtest_brief=1 || status=1
done
exit $status
