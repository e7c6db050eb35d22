#!/usr/bin/env bash
# Runs bench_interp (the script rows as byte code) and the rows of the same names on Lua 5.4 and
# LuaJIT (compiler off), then prints each time and the ratios peer / ours (above 1: ours faster).
# Build first: cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build
# build/rel --target bench_interp
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$root/build/rel/bench/bench_interp}"
[ -x "$bin" ] || { echo "no benchmark binary at $bin" >&2; exit 1; }
source "$root/bench/lua_compare.sh"
compare_with_lua "$bin" arith_add "$root/bench/lua/values.lua"
compare_with_lua "$bin" "read_by_slot|call_builtin|call_script" "$root/bench/lua/calls.lua"
