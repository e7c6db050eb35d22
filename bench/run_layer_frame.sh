#!/usr/bin/env bash
# Runs bench_layer_frame and the same scene in LOVE 11.4, both on Mesa's software rasterizer under
# one Xvfb server, and prints both sides' milliseconds per frame.
# Usage: bench/run_layer_frame.sh [build dir, default build/rel]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/rel}
command -v love >/dev/null || { echo "love is not installed (scripts/install-packages.sh)" >&2; exit 1; }
xvfb-run -a -s "-screen 0 1280x720x24" env SDL_VIDEODRIVER=x11 \
  "$build/bench/bench_layer_frame" --benchmark_min_time=2 --benchmark_counters_tabular=true
xvfb-run -a -s "-screen 0 1280x720x24" love bench/love/layers
