#!/usr/bin/env bash
# Builds the ThreadSanitizer configuration (QF_SANITIZE=thread, clang) with every test program and
# runs each program the build made, but those named below, each with its reason: the job manager,
# the collector's thread, the HTTP client's transfer threads, the sockets, the test server's
# connection threads, the planner in its child processes against the server in the test's own,
# the audio engine's threads, and the single-threaded rest beside them. Any report fails the run
# (halt_on_error). A test that cannot run under the tool skips itself with its reason. Each program
# runs in the build's tests folder, as CTest runs it, so that the frames some tests keep as PNG
# files stay in the build, out of the checkout.
#
# Usage: scripts/run-tsan.sh [jobs]   (default 2)
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-2}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=0
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp}
# Programs left out, one line each: the program, then why.
left_out=(
  "test_memory: it tests the memory manager's own operators new and delete, which this build replaces with the sanitizer's"
)
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Test -DQF_SANITIZE=thread -DQF_BENCH=OFF \
  -DQF_PLANNER_TESTS=ON -DQF_TEST_AREAS= -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null || exit 1
cmake --build build/tsan -j"$jobs" || exit 1
status=0
ran=0
for program in build/tsan/tests/test_*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  name=$(basename "$program")
  skip=""
  for entry in "${left_out[@]}"; do
    [ "${entry%%:*}" = "$name" ] && skip=${entry#*: }
  done
  if [ -n "$skip" ]; then
    echo "ThreadSanitizer: $name left out: $skip"
    continue
  fi
  echo "ThreadSanitizer: $name"
  ran=$((ran + 1))
  (cd build/tsan/tests && "./$name" --gtest_brief=1) || { status=1; echo "ThreadSanitizer: $name failed"; }
done
echo "ThreadSanitizer: $ran programs run"
[ "$ran" -gt 0 ] || status=1
exit $status
