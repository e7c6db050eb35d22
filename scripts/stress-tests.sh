#!/usr/bin/env bash
# Runs the tests on a loaded machine, to show that none of them depends on its speed: builds the
# sanitizer configuration (as scripts/run-tests.sh does), then, while stress-ng keeps every core
# busy, runs the whole CTest suite once and the tests labelled "timing" (those that wait for a
# thread, a server, a child process or paced frames) over and over until one fails.
#   QF_STRESS_CPU     stress-ng workers (default: twice the cores)
#   QF_STRESS_REPEAT  runs of the "timing" tests (default 3)
#   QF_STRESS_JOBS    tests run side by side (default: the cores)
#   QF_STRESS_BUILD   asan (default) or plain: the configuration of the test command's plain pass
#                     (GCC, build/test), for a test that failed there
#   QF_STRESS_TARGETS the targets built, separated by spaces (default: all)
#   QF_STRESS_TESTS   a CTest regular expression: only the tests it matches run (default: all)
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh || exit 1
cores=$(nproc)
workers=${QF_STRESS_CPU:-$((2 * cores))}
repeat=${QF_STRESS_REPEAT:-3}
jobs=${QF_STRESS_JOBS:-$cores}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}

build_kind=${QF_STRESS_BUILD:-asan}
targets=()
[ -n "${QF_STRESS_TARGETS:-}" ] && read -ra targets <<< "$QF_STRESS_TARGETS"
only=()
[ -n "${QF_STRESS_TESTS:-}" ] && only=(-R "$QF_STRESS_TESTS")
build_args=()
[ "${#targets[@]}" -gt 0 ] && build_args=(--target "${targets[@]}")
# The build itself runs on a quiet machine: only the tests are meant to meet the load.
case "$build_kind" in
  asan)
    dir=build/asan
    compiler=()
    if command -v clang++ >/dev/null 2>&1; then
      compiler=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
    fi
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Test -DQF_WERROR=ON -DQF_SANITIZE=ON -DQF_BENCH=OFF -DQF_PLANNER_TESTS=ON -DQF_TEST_AREAS= \
      "${compiler[@]}" >/dev/null || { echo "sanitizer configuration failed"; exit 1; }
    ;;
  plain)
    dir=build/test
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Test -DQF_WERROR=ON -DQF_PLANNER_TESTS=ON -DQF_TEST_AREAS= \
      >/dev/null || { echo "plain configuration failed"; exit 1; }
    ;;
  *) echo "QF_STRESS_BUILD is asan or plain, not $build_kind"; exit 1 ;;
esac
cmake --build "$dir" -j"$jobs" "${build_args[@]}" || { echo "$build_kind build failed"; exit 1; }

stress_pid=""
sampler_pid=""
loads=$dir/stress-load.txt
stop_stress() {
  for pid in "$stress_pid" "$sampler_pid"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  stress_pid=""
  sampler_pid=""
}
trap stop_stress EXIT
trap 'stop_stress; exit 130' INT TERM
echo "Loading the machine: stress-ng --cpu $workers on $cores cores"
stress-ng --cpu "$workers" --timeout 0 --quiet &
stress_pid=$!
# The one-minute load average every ten seconds, for the summary.
: > "$loads"
(while sleep 10; do cut -d' ' -f1 /proc/loadavg >> "$loads"; done) &
sampler_pid=$!

failed=()
runs=() # what ran, with its failures, for the summary
loadavg() { cut -d' ' -f1-3 /proc/loadavg; }
# Runs ctest in the sanitizer build with the arguments; notes its count of tests and failures.
run_ctest() { # log name, what it runs, ctest arguments...
  local log=$dir/stress-$1.log name=$2 rc total failures
  shift 2
  echo "== $name (load $(loadavg))"
  (cd "$dir" && ctest -j"$jobs" --output-on-failure --timeout 900 "${only[@]}" "$@") > "$log" 2>&1
  rc=$?
  total=$(grep -oE 'tests failed out of [0-9]+' "$log" | tail -1 | grep -oE '[0-9]+$')
  failures=$(grep -oE '[0-9]+ tests failed out of' "$log" | tail -1 | grep -oE '^[0-9]+')
  runs+=("$name: ${total:-?} tests, ${failures:-?} failed, load at the end $(loadavg)")
  if [ "$rc" -ne 0 ]; then
    sed -n '/The following tests FAILED/,$p' "$log"
    failed+=("$name: $(ls "$dir"/Testing/Temporary/LastTestsFailed*.log >/dev/null 2>&1 &&
      cut -d: -f2 "$dir"/Testing/Temporary/LastTestsFailed*.log | tr '\n' ' ')")
  fi
  grep -E 'tests passed|Total Test time' "$log"
}

run_ctest suite "whole suite, once"
run_ctest timing "timing tests, $repeat runs of each (fewer once one fails)" -L timing --repeat until-fail:"$repeat"
stop_stress

echo "== stress run on $cores cores, stress-ng --cpu $workers"
sort -n "$loads" | awk '{ v[NR] = $1; sum += $1 } END { if (NR) printf "  load average (1 min, every 10 s): lowest %s, mean %.1f, highest %s\n", v[1], sum / NR, v[NR] }'
printf '  %s\n' "${runs[@]}"
if [ "${#failed[@]}" -ne 0 ]; then
  echo "== failed under load: =="
  printf '  %s\n' "${failed[@]}"
  exit 1
fi
echo "== every test passed under load =="
