#!/usr/bin/env bash
# Runs bench_graphics_quads and the same scene in LOVE 11.4, both on Mesa's software rasterizer under
# one Xvfb server, prints both sides' output and then one row per quad count with both sides'
# milliseconds per frame (finish:1, wall and process CPU) and their ratios.
# Usage: bench/run_graphics_quads.sh [build dir, default build/rel]
# The rasterizer gets four threads on both sides unless LP_NUM_THREADS says otherwise.
# Both sides write their last frame at each quad count; the frames must be the same picture (a
# channel may differ by at most 2 in at most 0.1 % of the pixels), or the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/rel}
command -v love >/dev/null || { echo "love is not installed (scripts/install-packages.sh)" >&2; exit 1; }
export LP_NUM_THREADS=${LP_NUM_THREADS:-4}
ours=$(mktemp) peer=$(mktemp) frames=$(mktemp -d)
trap 'rm -rf "$ours" "$peer" "$frames"' EXIT
mkdir -p "$frames/ours" "$frames/peer"
echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg); LP_NUM_THREADS=$LP_NUM_THREADS"
xvfb-run -a -s "-screen 0 1920x1080x24" env SDL_VIDEODRIVER=x11 QF_BENCH_FRAME_OUT="$frames/ours" \
  "$build/bench/bench_graphics_quads" --benchmark_min_time=2 --benchmark_counters_tabular=true 2>&1 | tee "$ours"
xvfb-run -a -s "-screen 0 1920x1080x24" env QF_BENCH_FRAME_OUT="$frames/peer" love bench/love/quads | tee "$peer"
echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
# Ours: "QuadsOneTexture/quads:N/finish:1/... WALL ms CPU ms ..."; LOVE: "quads=N WALL ms_per_frame CPU cpu_ms_per_frame".
awk '
    FNR == NR && /^QuadsOneTexture\/quads:[0-9]+\/finish:1\// {
        split($1, parts, "[:/]"); wall[parts[3]] = $2; cpu[parts[3]] = $4; next
    }
    FNR != NR && /^quads=[0-9]+ / {
        n = substr($1, 7); lwall[n] = $2; lcpu[n] = $4; order[++count] = n
    }
    END {
        printf "%-8s %12s %12s %8s %12s %12s %8s\n", "quads", "ours wall", "LOVE wall", "ratio", "ours CPU", "LOVE CPU", "ratio"
        for (i = 1; i <= count; ++i) {
            n = order[i]
            if (!(n in wall)) continue
            printf "%-8s %9.1f ms %9.1f ms %8.2f %9.1f ms %9.1f ms %8.2f\n", n, wall[n], lwall[n], wall[n] / lwall[n],
                   cpu[n], lcpu[n], cpu[n] / lcpu[n]
        }
    }' "$ours" "$peer"
mismatch=0
for n in 10000 50000; do
  echo -n "quads=$n: "
  python3 bench/compare_frames.py "$frames/ours/quads$n.rgba" "$frames/peer/quads$n.rgba" 2 0.1 || mismatch=1
done
exit $mismatch
