#!/usr/bin/env bash
# The soak of the real planner: random pushed input (clicks, drags, wheel, keys, text, resizes,
# room changes through the menus and tabs) for a student, a teacher and a student the teacher made,
# each with a course of automatic scheduling, against a test server of its own. It fails on any
# script error, crash, hang or sanitizer report, and prints the seed that repeats its choices.
# Run it from a fresh clone as the test command is run: it builds what it needs.
#
#   QF_SOAK_SECONDS=N   how long it drives the planner (default 1800)
#   QF_SOAK_SEED=N      the seed of its choices (default: a fresh one, printed)
#   QF_SOAK_BUILD=DIR   a build folder to use, configured here as the sanitizer build when it is
#                       not yet; one configured already must build the planner's tests (default:
#                       build/asan, the sanitizer configuration of the test command, when it has
#                       them; else build/soak, a sanitizer configuration of its own: on fewer than
#                       four cores the test command's build/asan leaves the planner's tests out)
#   QF_JOBS=N           build with N jobs (default: every core)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-packages.sh || exit 1
# True when the configured folder has the targets the soak runs.
has_soak_targets() { # build folder
  local targets
  [ -f "$1/CMakeCache.txt" ] || return 1
  targets=$(cmake --build "$1" --target help 2>/dev/null) || return 1
  grep -qE '^(\.\.\. )?test_planner(:|$)' <<< "$targets" && grep -qE '^(\.\.\. )?testserver(:|$)' <<< "$targets"
}
if [ -n "${QF_SOAK_BUILD:-}" ]; then
  build=$QF_SOAK_BUILD
  if [ -f "$build/CMakeCache.txt" ] && ! has_soak_targets "$build"; then
    echo "$build does not build the planner's tests (test_planner) or the test server: configure it with" \
      "-DQF_PLANNER_TESTS=ON, or leave QF_SOAK_BUILD unset to use a folder of the soak's own" >&2
    exit 1
  fi
elif has_soak_targets build/asan; then
  build=build/asan
else
  build=build/soak
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  compiler=()
  command -v clang++ >/dev/null 2>&1 && compiler=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
  echo "Configuring $build (the sanitizer build with the planner's tests)"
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
