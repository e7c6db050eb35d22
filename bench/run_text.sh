#!/usr/bin/env bash
# Runs bench_text and the same text scene in LOVE 11.4, both on Mesa's software rasterizer under one
# Xvfb server, and prints both sides' figures (milliseconds per frame, nanoseconds per width).
# The screen is larger than the window: a window as large as the screen loses its border's rows
# and would fill fewer pixels than LOVE's.
# Usage: bench/run_text.sh [build dir, default build/rel]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/rel}
command -v love >/dev/null || { echo "love is not installed (scripts/install-packages.sh)" >&2; exit 1; }
xvfb-run -a -s "-screen 0 1600x900x24" env SDL_VIDEODRIVER=x11 \
  "$build/bench/bench_text" --benchmark_min_time=2 --benchmark_counters_tabular=true
xvfb-run -a -s "-screen 0 1600x900x24" love bench/love/text
