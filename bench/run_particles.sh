#!/usr/bin/env bash
# Runs bench_particles and the same scene in LOVE 11.4, both on Mesa's software rasterizer under
# one Xvfb server, prints both sides' output and then one row per particle count with both sides'
# milliseconds per frame (the update alone; update, draw and present, wall and process CPU) and
# the ratios ours / LOVE.
# Usage: bench/run_particles.sh [build dir, default build/rel]
# PIN=cpus (a taskset list, e.g. PIN=8-12) runs both sides on the same processors.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/rel}
command -v love >/dev/null || { echo "love is not installed (scripts/install-packages.sh)" >&2; exit 1; }
export LP_NUM_THREADS=${LP_NUM_THREADS:-4}
pin=()
[ -n "${PIN:-}" ] && pin=(taskset -c "$PIN")
ours=$(mktemp) peer=$(mktemp)
trap 'rm -f "$ours" "$peer"' EXIT
echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg); LP_NUM_THREADS=$LP_NUM_THREADS; PIN=${PIN:-none}"
xvfb-run -a -s "-screen 0 1920x1080x24" env SDL_VIDEODRIVER=x11 \
  "${pin[@]}" "$build/bench/bench_particles" --benchmark_counters_tabular=true 2>&1 | tee "$ours"
xvfb-run -a -s "-screen 0 1920x1080x24" "${pin[@]}" love bench/love/particles | tee "$peer"
echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
# Ours: "Update/particles:N/..._min WALL ms CPU ms ..." (the fastest of five rounds); LOVE: "particles=N update U ms_per_frame frame F ms_per_frame cpu C ...".
awk '
    FNR == NR && /^Update\/particles:[0-9]+.*_min / { split($1, p, "[:/]"); up[p[3]] = $2; next }
    FNR == NR && /^UpdateDraw\/particles:[0-9]+.*_min / { split($1, p, "[:/]"); fw[p[3]] = $2; fc[p[3]] = $4; next }
    FNR != NR && /^particles=[0-9]+ / {
        n = substr($1, 11); lup[n] = $3; lfw[n] = $6; lfc[n] = $9; order[++count] = n
    }
    END {
        printf "%-9s %10s %10s %6s %12s %12s %6s %12s %12s %6s\n", "particles", "ours upd", "LOVE upd", "ratio",
               "ours frame", "LOVE frame", "ratio", "ours CPU", "LOVE CPU", "ratio"
        for (i = 1; i <= count; ++i) {
            n = order[i]
            if (!(n in up)) continue
            printf "%-9s %7.2f ms %7.2f ms %6.2f %9.1f ms %9.1f ms %6.2f %9.1f ms %9.1f ms %6.2f\n", n, up[n], lup[n],
                   up[n] / lup[n], fw[n], lfw[n], fw[n] / lfw[n], fc[n], lfc[n], fc[n] / lfc[n]
        }
    }' "$ours" "$peer"
