#!/usr/bin/env bash
# The soak of the real planner: random pushed input (clicks, drags, wheel, keys, text, resizes,
# room changes through the menus and tabs) for a student, a teacher and a student the teacher made,
# each with a course of automatic scheduling, against a test server of its own. It fails on any
# script error, crash, hang or sanitizer report, and prints the seed that repeats its choices.
# Run it from a fresh clone as the test command is run: it builds what it needs.
#
#   QF_SOAK_SECONDS=N   how long it drives the planner (default 1800)
#   QF_SOAK_SEED=N      the seed of its choices (default: a fresh one, printed)
#   QF_SOAK_BUILD=DIR   a configured build folder to use (default build/asan, the sanitizer
#                       configuration of the test command, configured here when it is not yet)
#   QF_JOBS=N           build with N jobs (default: every core)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-packages.sh || exit 1
build=${QF_SOAK_BUILD:-build/asan}
if [ ! -f "$build/CMakeCache.txt" ]; then
  compiler=()
  command -v clang++ >/dev/null 2>&1 && compiler=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Test -DQF_WERROR=ON -DQF_SANITIZE=ON -DQF_BENCH=OFF \
    -DQF_TEST_AREAS= -DQF_PLANNER_TESTS=ON "${compiler[@]}" >/dev/null || exit 1
fi
# The planner's test program runs the planner itself (its code and data file) in a child process
# of its own; the local test server is a program beside it.
cmake --build "$build" --target test_planner testserver -j"${QF_JOBS:-$(nproc)}" || exit 1

. "$root/scripts/started.sh" # `started`, stop_started, await_line
state=$(mktemp -d)
stop_all() {
  stop_started
  rm -rf "$state"
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Port 0: the system gives a free loopback port, which the server's log names.
mkdir -p "$state/server"
token=soak-$RANDOM$RANDOM
"$build/tools/testserver" --listen 127.0.0.1 --port 0 --data "$state/server" --test-control "$token" \
  2>>"$state/server.log" &
started+=("$!")
line=$(await_line "$state/server.log" "listening on 127\.0\.0\.1:[0-9]+$" 0 300 "${started[-1]}" | tail -n1) || {
  echo "The test server did not start:" >&2
  cat "$state/server.log" >&2
  exit 1
}
export TIDEWELL_SERVER="http://127.0.0.1:${line##*:}" QF_SOAK_CONTROL=$token
echo "Soak: ${QF_SOAK_SECONDS:-1800} s against the test server at $TIDEWELL_SERVER, build $build"

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}
"$build/tests/test_planner" --gtest_also_run_disabled_tests \
  --gtest_filter='PlannerSoak.DISABLED_RandomInputForAStudentATeacherAndTheTeachersStudent'
status=$?
[ "$status" -eq 0 ] && echo "Soak passed" || echo "Soak FAILED (status $status); the seed is printed above"
exit $status
