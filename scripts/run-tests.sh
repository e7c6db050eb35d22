#!/usr/bin/env bash
# Builds and runs every test in two configurations: the sanitizer build (AddressSanitizer and
# UndefinedBehaviorSanitizer) first, then the plain test build, whose CTest summary closes the run.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh || exit 1
jobs=$(nproc)
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}
# Each fuzz target runs 30 s, four side by side. A machine of fewer than four cores would need
# well over an hour and a half for the whole run (the planner's end-to-end tests twice, each of
# their frames drawn by the software GL driver, and every other test program built twice): there
# the sanitizer pass leaves the planner's tests to the plain pass, and the plain pass builds and
# runs only those and the shell's, which start the program that the sanitizer configuration does
# not build (every test still runs once; the planner's code still runs under the sanitizers in its
# fuzz targets and their replays); the plain pass compiles the tests' own code at -O0 (not the code
# they test), each fuzz target runs 5 s, and the benchmarks are not built.
# QF_SMALL_MACHINE=0 or 1 overrides the choice.
small=${QF_SMALL_MACHINE:-$([ "$jobs" -lt 4 ] && echo 1 || echo 0)}
# CTest runs one test a core; on a small machine the plain pass runs two a core: its tests (the
# planner's and the shell's, each waiting in part on a child process, the test server or paced
# frames) kept two cores two-thirds busy one at a time each (10 min 40 s of CPU time in 8 min 16 s),
# and four at once took 5 min 25 s. The sanitizer pass's tests keep their cores busy already.
plain_test_jobs=$jobs
if [ "$small" = 1 ]; then
  fuzz_default=5
  asan_extra=(-DQF_PLANNER_TESTS=OFF)
  plain_areas="planner;shell"
  plain_test_code_o0=ON
  bench_option=OFF
  plain_test_jobs=$((2 * jobs))
  echo "Small-machine run: the sanitizer pass leaves out the planner's end-to-end tests, the plain pass runs only those and the shell's, fuzz targets run $fuzz_default s each, no benchmarks"
else
  fuzz_default=30
  asan_extra=(-DQF_PLANNER_TESTS=ON)
  plain_areas=""
  plain_test_code_o0=OFF
  bench_option=ON
fi
fuzz_seconds=${QF_FUZZ_SECONDS:-$fuzz_default}

fuzz_run() { # target, folder of kept inputs
  local target=$1 kept=$2 corpus
  corpus=$(mktemp -d)
  [ -d "$kept" ] && cp -r "$kept"/. "$corpus"/
  echo "Fuzzing $(basename "$target") for $fuzz_seconds s"
  # An input that runs for five minutes is a finding (libFuzzer would wait twenty); the slowest
  # valid inputs seen (a huge GIF screen) take about 90 s under the sanitizers.
  "$target" -max_total_time="$fuzz_seconds" -timeout=300 -seed=1 -print_final_stats=1 \
    -artifact_prefix=build/asan/"$(basename "$target")"- "$corpus" > "build/asan/$(basename "$target").log" 2>&1 || {
    tail -n 40 "build/asan/$(basename "$target").log"; echo "fuzzing $(basename "$target") found a fault"; rm -rf "$corpus"; return 1; }
  rm -rf "$corpus"
}

# A minute of the soak (scripts/soak-planner.sh, which prints its seed): random input in the real
# planner for a student, a teacher and the teacher's student, run from the build that has the
# planner's tests (the sanitizer one, on a small machine the plain one), whose programs it reuses.
# CI's minute takes one fixed seed, so that a run it fails is the same run on the next try; a
# longer soak by hand picks a fresh one unless QF_SOAK_SEED names it.
# Its last line counts the sessions of each kind, which the first round always has.
soak_run() { # build folder
  QF_SOAK_SEED=${QF_SOAK_SEED:-777} QF_SOAK_SECONDS=${QF_SOAK_SECONDS:-60} QF_SOAK_BUILD=$1 QF_JOBS=$jobs bash scripts/soak-planner.sh > "$1/soak.log" 2>&1 || {
    tail -n 60 "$1/soak.log"; echo "the soak found a fault (its log: $1/soak.log)"; return 1; }
  grep -E '^soak: [0-9]+ sessions' "$1/soak.log"
}

# Both configurations build with warnings as errors.
configure_and_build() { # dir, extra cmake arguments...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Test -DQF_WERROR=ON "$@" >/dev/null || return 1
  cmake --build "$dir" -j"$jobs" || return 1
}

status=0
failed=() # what failed, repeated at the very end so that the last lines of a long log say it
fail() { failed+=("$1"); status=1; }
# No lower layer includes a header of a layer above it.
bash scripts/check-layers.sh || fail "layer check"
# Step comments name their steps; long files open with an index of their sections.
bash scripts/check-comments.sh || fail "comment check"
# The sanitizer build uses clang, which also builds the libFuzzer target of the data-file readers.
asan_compiler=()
if command -v clang++ >/dev/null 2>&1; then
  asan_compiler=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
fi
if configure_and_build build/asan -DQF_SANITIZE=ON -DQF_BENCH=OFF -DQF_TEST_AREAS= "${asan_extra[@]}" "${asan_compiler[@]}"; then
  (cd build/asan && ctest -j"$jobs" --output-on-failure --timeout 900) || {
    fail "sanitizer tests: $(ls build/asan/Testing/Temporary/LastTestsFailed*.log >/dev/null 2>&1 &&
      cut -d: -f2 build/asan/Testing/Temporary/LastTestsFailed*.log | tr '\n' ' ')"; }
  if [ "$small" != 1 ]; then soak_run build/asan || fail "soak"; fi
  # Short fuzzing runs from the kept inputs, side by side: one per core, at most four (each may
  # take up to libFuzzer's 2 GB memory limit); a crash input is left in build/asan as
  # fuzz_*-crash-*.
  fuzz_parallel=$(( jobs < 4 ? jobs : 4 ))
  fuzz_pids=()
  fuzz_names=()
  for target in build/asan/tests/fuzz_*; do
    name=$(basename "$target"); name=${name#fuzz_}
    [ -x "$target" ] && [ -f "$target" ] || continue
    fuzz_run "$target" "tests/fuzz/$name" &
    fuzz_pids+=("$!")
    fuzz_names+=("$name")
    if [ "${#fuzz_pids[@]}" -ge "$fuzz_parallel" ]; then
      wait "${fuzz_pids[0]}" || fail "fuzzing ${fuzz_names[0]}"
      fuzz_pids=("${fuzz_pids[@]:1}")
      fuzz_names=("${fuzz_names[@]:1}")
    fi
  done
  for i in "${!fuzz_pids[@]}"; do wait "${fuzz_pids[$i]}" || fail "fuzzing ${fuzz_names[$i]}"; done
else
  echo "sanitizer build failed"; fail "sanitizer build"
fi
if configure_and_build build/test -DQF_BENCH=$bench_option -DQF_PLANNER_TESTS=ON "-DQF_TEST_AREAS=$plain_areas" \
    -DQF_TEST_CODE_O0=$plain_test_code_o0; then
  (cd build/test && ctest -j"$plain_test_jobs" --output-on-failure --timeout 900) || {
    fail "tests: $(ls build/test/Testing/Temporary/LastTestsFailed*.log >/dev/null 2>&1 &&
      cut -d: -f2 build/test/Testing/Temporary/LastTestsFailed*.log | tr '\n' ' ')"; }
  if [ "$small" = 1 ]; then soak_run build/test || fail "soak"; fi
  # Smoke run of the benchmark programs, so that none rots: every benchmark once, with a tiny
  # minimum time and the fixed-size workloads shrunk (QF_BENCH_SMOKE); the figures are not kept.
  # The ceiling only catches a hang: the calendar's smoke run starts the planner for each of its
  # rows and took 53 s on a quiet machine and over three minutes at a load of 45 (the idle rooms'
  # smoke run, eight rooms and the first two states of each walk, 72 s on a quiet machine).
  for bench in build/test/bench/bench_*; do
    [ "$bench_option" = ON ] && [ -x "$bench" ] || continue
    QF_BENCH_SMOKE=1 timeout 2400 "$bench" --benchmark_min_time=0.001 > "$bench.smoke.log" 2>&1 || {
      tail -n 20 "$bench.smoke.log"; echo "benchmark $(basename "$bench") failed"; fail "benchmark $(basename "$bench")"; }
  done
else
  echo "test build failed"; fail "test build"
fi
if [ "$status" -ne 0 ]; then
  echo "== the test command failed in: =="
  printf '  %s\n' "${failed[@]}"
else
  echo "== every step of the test command passed =="
fi
exit $status
