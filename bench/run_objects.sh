#!/usr/bin/env bash
# Runs bench_objects and the allocation and member workloads on Lua 5.4 and LuaJIT (compiler off),
# then prints each time and the ratios peer / ours (above 1: ours faster), then the per-frame
# collector step figures.
# Build first: cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQF_BENCH=ON
# && cmake --build build/rel --target bench_objects
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$root/build/rel/bench/bench_objects}"
[ -x "$bin" ] || { echo "no benchmark binary at $bin" >&2; exit 1; }
source "$root/bench/lua_compare.sh"
compare_with_lua "$bin" '^(struct|member)' "$root/bench/lua/objects.lua"

echo
taskset -c "${QF_BENCH_CPU:-2},$(( ${QF_BENCH_CPU:-2} + 1 ))" "$bin" --benchmark_filter=gc_step 2>/dev/null
