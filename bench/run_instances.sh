#!/usr/bin/env bash
# Runs bench_instances and the same loop in Lua 5.4, then prints the median CPU time per frame of
# each and the ratio (ours / Lua; below 1 is faster than Lua). Build first: cmake -S . -B build/rel
# -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build build/rel --target bench_instances
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$root/build/rel/bench/bench_instances}"
[ -x "$bin" ] || { echo "no benchmark binary at $bin" >&2; exit 1; }
command -v lua5.4 >/dev/null || { echo "lua5.4 is not installed (scripts/install-packages.sh)" >&2; exit 1; }
ours="$("$bin" --benchmark_filter=BM_StepPass10000 --benchmark_format=csv 2>/dev/null |
  awk -F, '/^name,/ { for (i = 1; i <= NF; ++i) if ($i ~ /median_cpu_us/) c = i; next } c { print $c }')"
update="$("$bin" --benchmark_filter=BM_Update10000Steps --benchmark_format=csv 2>/dev/null |
  awk -F, '/^name,/ { for (i = 1; i <= NF; ++i) if ($i ~ /median_cpu_us/) c = i; next } c { print $c }')"
lua="$(lua5.4 "$root/bench/lua/instances.lua" | awk '{ print $2 }')"
printf "%-28s %10s\n" "step pass, ours (us)" "$ours"
printf "%-28s %10s\n" "whole update, ours (us)" "$update"
printf "%-28s %10s\n" "lua 5.4 (us)" "$lua"
awk -v a="$ours" -v b="$update" -v l="$lua" 'BEGIN { printf "ratio step pass / lua: %.2f, whole update / lua: %.2f\n", a / l, b / l }'
