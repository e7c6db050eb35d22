#!/usr/bin/env bash
# Counts what bench_particles and the LOVE scene ask of the GL driver in one frame: in Mesa's
# Gallium trace (GALLIUM_TRACE) of each run the calls between the last two
# presentations (flush_frontbuffer) are counted by kind, with the bytes uploaded and the buffers
# created. Both sides run on llvmpipe under one Xvfb server, as in run_particles.sh.
# Usage: bench/driver_calls.sh [build dir, default build/rel] [particles, default 10000]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/rel}
n=${2:-10000}
command -v love >/dev/null || { echo "love is not installed (scripts/install-packages.sh)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One side: runs "$@" with the trace written to its standard output (a probe screen closes the
# trace and a later one opens it again: on a pipe nothing is truncated) and keeps the call lines
# and their sizes.
traced() {
    local out=$1
    shift
    GALLIUM_TRACE=/dev/stdout xvfb-run -a -s "-screen 0 1920x1080x24" "$@" 2>/dev/null |
        grep -a -E "<call no=|name='size'|</call>" >"$out" || true
}

# The last whole frame (the calls after one presentation up to and including the next): kind
# counts, then the bytes through buffer_subdata.
count() {
    awk '
        /<call no=/ { m = $0; sub(/.*method=./, "", m); sub(/.>.*/, "", m); size = 0; next }
        /name=.size./ { s = $0; gsub(/<[^>]*>|[ \t]/, "", s); size = s + 0; next }
        /<\/call>/ {
            if (m == "" || m ~ /^(get_|is_format|fence_reference)/) next
            c[m]++
            if (m == "buffer_subdata") up += size
            if (m == "flush_frontbuffer") {
                if (++frames > 1) { split("", last); for (k in c) last[k] = c[k]; lastUp = up }
                split("", c); up = 0
            }
        }
        END {
            for (k in last) printf "%6d %s\n", last[k], k
            printf "%6.0f KB through buffer_subdata\n", lastUp / 1024
        }' "$1" | sort -k2
}

traced "$work/ours" env QF_BENCH_SMOKE=1 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    "$build/bench/bench_particles" "--benchmark_filter=UpdateDraw/particles:$n/"
traced "$work/peer" env PARTICLES="$n" FRAMES=4 love bench/love/particles
echo "== ours ($n particles, one frame)"
count "$work/ours"
echo "== LOVE ($n particles, one frame)"
count "$work/peer"
