#!/usr/bin/env bash
# Builds the planner (program and data file) and runs it. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQF_TESTS=OFF -DQF_BENCH=OFF >/dev/null
cmake --build build/release --target Tidewell -j"$(nproc)"
cd build/release
exec ./Tidewell "$@"
