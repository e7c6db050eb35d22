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

configure_and_build() { # dir, extra cmake arguments...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Test "$@" >/dev/null || return 1
  cmake --build "$dir" -j"$jobs" || return 1
}

status=0
# The sanitizer build uses clang, which also builds the libFuzzer target of the data-file readers.
asan_compiler=()
if command -v clang++ >/dev/null 2>&1; then
  asan_compiler=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
fi
if configure_and_build build/asan -DQF_SANITIZE=ON -DQF_BENCH=OFF "${asan_compiler[@]}"; then
  (cd build/asan && ctest -j"$jobs" --output-on-failure --timeout 900) || status=1
  if [ -x build/asan/tests/fuzz_datafile ]; then
    # A short fuzzing run from the kept inputs; a crash input is left in build/asan as fuzz-crash-*.
    corpus=$(mktemp -d)
    cp tests/datafile/regressions/* "$corpus"/
    echo "Fuzzing the data-file readers for 30 s"
    build/asan/tests/fuzz_datafile -max_total_time=30 -seed=1 -print_final_stats=1 \
      -artifact_prefix=build/asan/fuzz- "$corpus" > build/asan/fuzz.log 2>&1 || {
      tail -n 40 build/asan/fuzz.log; echo "fuzzing found a fault"; status=1; }
    rm -rf "$corpus"
  fi
else
  echo "sanitizer build failed"; status=1
fi
if configure_and_build build/test -DQF_BENCH=ON; then
  (cd build/test && ctest -j"$jobs" --output-on-failure --timeout 900) || status=1
else
  echo "test build failed"; status=1
fi
exit $status
