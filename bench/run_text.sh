#!/usr/bin/env bash
# Runs bench_text and the same text scene in LOVE 11.4, both on Mesa's software rasterizer under one
# Xvfb server, and prints both sides' figures (milliseconds per frame, nanoseconds per width).
# The screen is larger than the window: a window as large as the screen loses its border's rows
# and would fill fewer pixels than LOVE's.
# Both sides write their last frame; the frames must show the same text in the same places. Two
# text engines place and smooth glyph edges a little differently, so the pictures are compared as
# the mean colours of 16 x 16 squares: a channel may differ by at most 24 in at most 0.5 % of them
# (a line missing, moved or wrapped elsewhere changes its squares by far more), or the script fails.
# Usage: bench/run_text.sh [build dir, default build/rel]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/rel}
command -v love >/dev/null || { echo "love is not installed (scripts/install-packages.sh)" >&2; exit 1; }
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
mkdir -p "$frames/ours" "$frames/peer"
xvfb-run -a -s "-screen 0 1600x900x24" env SDL_VIDEODRIVER=x11 QF_BENCH_FRAME_OUT="$frames/ours" \
  "$build/bench/bench_text" --benchmark_min_time=2 --benchmark_counters_tabular=true
xvfb-run -a -s "-screen 0 1600x900x24" env QF_BENCH_FRAME_OUT="$frames/peer" love bench/love/text
python3 bench/compare_frames.py "$frames/ours/text.rgba" "$frames/peer/text.rgba" 24 0.5 16
