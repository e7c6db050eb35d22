#!/usr/bin/env bash
# Runs bench_collisions and the same scene in LOVE 11.4 (bench/love/collisions, no Box2D: a
# spatial hash), each pinned to one core, and prints both sides' milliseconds per frame, the
# searches per frame and the ratio LOVE / ours (above 1: ours faster).
# Usage: bench/run_collisions.sh [build dir, default build/rel]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/rel}
cpu=${QF_BENCH_CPU:-2}
command -v love >/dev/null || { echo "love is not installed (scripts/install-packages.sh)" >&2; exit 1; }
ours=$(taskset -c "$cpu" "$build/bench/bench_collisions" --benchmark_format=csv 2>/dev/null |
  awk -F, '/^name,/ { for (i = 1; i <= NF; ++i) { if ($i ~ /median_ms/) m = i; if ($i ~ /searches_per_frame/) s = i }; next }
           m { print $m, $s }')
theirs=$(taskset -c "$cpu" love bench/love/collisions 2>/dev/null | awk '{ print $2, $4 }')
echo "ours (ms per frame, searches per frame): $ours"
echo "love 11.4 (ms per frame, searches per frame): $theirs"
awk -v o="${ours%% *}" -v l="${theirs%% *}" 'BEGIN { printf "ratio love / ours: %.2f\n", l / o }'
