#!/usr/bin/env bash
# Runs bench_particles and the same scene in LOVE 11.4 by turns, both on Mesa's software rasterizer
# under one Xvfb server: PAIRS pairs of processes (default 5), the side that goes first swapped from
# one pair to the next, each process the fastest of ROUNDS rounds (default 2) of FRAMES frames
# (default 60) per particle count. Prints each pair's milliseconds per frame on both sides, then one
# row per particle count with the median over the pairs of each side (the update alone; update,
# draw and present, wall and process CPU) and the ratios of the medians, ours / LOVE, and the range
# of the pairs' own ratios.
# Why by turns: the host's speed moves within minutes (other guests' threads on the same cores),
# and LOVE's own frame has moved by a factor of two between runs; one long run of each side, one
# after the other, compared two different machines as often as not.
# Usage: bench/run_particles.sh [build dir, default build/rel]
# PIN=cpus (a taskset list, e.g. PIN=8-12) runs both sides on the same processors.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/rel}
command -v love >/dev/null || { echo "love is not installed (scripts/install-packages.sh)" >&2; exit 1; }
export LP_NUM_THREADS=${LP_NUM_THREADS:-4}
pairs=${PAIRS:-5} rounds=${ROUNDS:-2} frames=${FRAMES:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg); LP_NUM_THREADS=$LP_NUM_THREADS; PIN=${PIN:-none};" \
  "$pairs pairs, each process the fastest of $rounds rounds of $frames frames"
cat >"$work/pairs.sh" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
work=$1 build=$2 pairs=$3 rounds=$4 frames=$5
pin=()
[ -n "${PIN:-}" ] && pin=(taskset -c "$PIN")
ours() {
  env SDL_VIDEODRIVER=x11 QF_BENCH_ROUNDS="$rounds" QF_BENCH_FRAMES="$frames" "${pin[@]}" \
    "$build/bench/bench_particles" --benchmark_counters_tabular=true >"$work/ours.$1" 2>&1
}
peer() { env ROUNDS="$rounds" FRAMES="$frames" "${pin[@]}" love bench/love/particles >"$work/peer.$1" 2>&1; }
for ((i = 1; i <= pairs; ++i)); do
  if ((i % 2)); then ours "$i" && peer "$i"; else peer "$i" && ours "$i"; fi
  echo "pair $i done, load $(cut -d' ' -f1 /proc/loadavg)"
done
EOF
chmod +x "$work/pairs.sh"
xvfb-run -a -s "-screen 0 1920x1080x24" "$work/pairs.sh" "$work" "$build" "$pairs" "$rounds" "$frames"
echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
# The counters of the first pair's rows (heap growth after warm-up, batch growths, draws, hand-overs).
grep -E '^Benchmark|^UpdateDraw/particles:[0-9]+/.*_min ' "$work/ours.1" | sort -u | sed 's/^/pair 1: /' || true
# Ours: "Update/particles:N/..._min WALL ms CPU ms ..." (the fastest round of the process); LOVE:
# "particles=N update U ms_per_frame frame F ms_per_frame cpu C ...".
python3 - "$work" "$pairs" <<'EOF'
import re, statistics, sys
work, pairs = sys.argv[1], int(sys.argv[2])
def ours(text):
    rows = {}
    for m in re.finditer(r"^(Update|UpdateDraw)/particles:(\d+)/\S*_min\s+(\S+) ms\s+(\S+) ms", text, re.M):
        rows.setdefault(int(m.group(2)), {})[m.group(1)] = (float(m.group(3)), float(m.group(4)))
    return {n: (r["Update"][0], r["UpdateDraw"][0], r["UpdateDraw"][1]) for n, r in rows.items()
            if "Update" in r and "UpdateDraw" in r}
def peer(text):
    return {int(m.group(1)): (float(m.group(2)), float(m.group(3)), float(m.group(4))) for m in
            re.finditer(r"^particles=(\d+) update (\S+) ms_per_frame frame (\S+) ms_per_frame cpu (\S+)", text, re.M)}
runs = [(ours(open("%s/ours.%d" % (work, i)).read()), peer(open("%s/peer.%d" % (work, i)).read()))
        for i in range(1, pairs + 1)]
counts = sorted(n for n in runs[0][1] if all(n in o and n in p for o, p in runs))
print("each pair: particles, ours / LOVE ms per frame (update; frame; CPU), the side first in brackets")
for i, (o, p) in enumerate(runs, 1):
    print("pair %d (%s)" % (i, "ours" if i % 2 else "LOVE"), "  ".join(
        "%d: %.2f/%.2f; %.1f/%.1f; %.1f/%.1f" % (n, o[n][0], p[n][0], o[n][1], p[n][1], o[n][2], p[n][2])
        for n in counts))
if 0 in runs[0][0]:
    print("our frame of 0 particles, wall / CPU ms, median: %.2f / %.2f" % (
        statistics.median(o[0][1] for o, _ in runs), statistics.median(o[0][2] for o, _ in runs)))
print("%-9s %10s %10s %6s %12s %12s %6s %12s %12s %6s   %s" % ("particles", "ours upd", "LOVE upd", "ratio",
      "ours frame", "LOVE frame", "ratio", "ours CPU", "LOVE CPU", "ratio", "pairs' frame ratios"))
for n in counts:
    med = [(statistics.median(o[n][k] for o, _ in runs), statistics.median(p[n][k] for _, p in runs)) for k in range(3)]
    each = [o[n][1] / p[n][1] for o, p in runs]
    print("%-9d %7.2f ms %7.2f ms %6.2f %9.1f ms %9.1f ms %6.2f %9.1f ms %9.1f ms %6.2f   %.2f-%.2f" % (
        n, med[0][0], med[0][1], med[0][0] / med[0][1], med[1][0], med[1][1], med[1][0] / med[1][1],
        med[2][0], med[2][1], med[2][0] / med[2][1], min(each), max(each)))
EOF
