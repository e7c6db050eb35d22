#!/usr/bin/env bash
# Runs the call and by-slot benchmarks of bench_calls and the same operations on Lua 5.4 and
# LuaJIT (compiler off), then prints each time and the ratios peer / ours (above 1: ours faster).
# Build first: cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQF_BENCH=ON
# && cmake --build build/rel --target bench_calls
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$root/build/rel/bench/bench_calls}"
[ -x "$bin" ] || { echo "no benchmark binary at $bin" >&2; exit 1; }
source "$root/bench/lua_compare.sh"
compare_with_lua "$bin" '^(call_|read_by_slot)' "$root/bench/lua/calls.lua"
