#!/usr/bin/env bash
# Runs bench_objects and the allocation and member workloads in Lua 5.4, then prints each time and
# the ratio (ours / Lua; below 1 is faster than Lua), then the per-frame collector step figures.
# Build first: cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQF_BENCH=ON
# && cmake --build build/rel --target bench_objects
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$root/build/rel/bench/bench_objects}"
[ -x "$bin" ] || { echo "no benchmark binary at $bin" >&2; exit 1; }
command -v lua5.4 >/dev/null || { echo "lua5.4 is not installed (scripts/install-packages.sh)" >&2; exit 1; }

ours="$(mktemp)"
theirs="$(mktemp)"
trap 'rm -f "$ours" "$theirs"' EXIT
"$bin" --benchmark_filter='^(struct|member)' --benchmark_format=csv --benchmark_min_time=0.3 2>/dev/null >"$ours"
lua5.4 "$root/bench/lua/objects.lua" >"$theirs"

# Per-operation times: the loop benchmarks report items per second, the others time per iteration.
awk -F, 'NR > 1 && $1 !~ /^"?name/ {
    name = $1; gsub(/"/, "", name); sub(/\/.*/, "", name)
    unit = $5; t = $3
    if (unit == "us") t *= 1000; else if (unit == "ms") t *= 1000000
    if ($7 != "") t = 1e9 / $7
    print name, t
}' "$ours" >"$ours.ns"

printf "%-20s %12s %12s %8s\n" operation "ours (ns)" "lua (ns)" ratio
awk 'NR == FNR { lua[$1] = $2; next }
     ($1 in lua) { printf "%-20s %12.2f %12.2f %8.2f\n", $1, $2, lua[$1], $2 / lua[$1] }' "$theirs" "$ours.ns"
rm -f "$ours.ns"

echo
"$bin" --benchmark_filter=gc_step 2>/dev/null
