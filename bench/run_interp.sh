#!/usr/bin/env bash
# Runs bench_interp (the script rows as byte code) and the rows of the same names on Lua 5.4 and
# LuaJIT (compiler off), then prints each time and the ratios peer / ours (above 1: ours faster).
# A plain run takes 5 rounds by turns (ours, Lua 5.4, LuaJIT in each round; QF_BENCH_REPEAT sets
# another count) on one core (QF_BENCH_CPU, default 2). Each side's time per row is its best
# round's; "ratio min-max" is the range of the rounds' own ratios (each round's two sides ran
# within seconds of each other), and the last two columns, lua/best and jit/best, are the peer's
# best time over ours: a round disturbed on one side (another thread busy on the same core of the
# host) drops that round's own ratio, but not the ratio of the best times.
# With QF_BENCH_COUNTERS=1 it prints instead the processor's counters per loop pass of each row,
# ours and Lua 5.4's in turn (bench/lua_counters.sh; QF_BENCH_EVENTS: another perf event list).
# Build first: cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build
# build/rel --target bench_interp
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$root/build/rel/bench/bench_interp}"
[ -x "$bin" ] || { echo "no benchmark binary at $bin" >&2; exit 1; }
if [ -n "${QF_BENCH_COUNTERS:-}" ]; then
  source "$root/bench/lua_counters.sh"
  counters_with_lua "$bin" arith_add "$root/bench/lua/values.lua" ${QF_BENCH_EVENTS:-}
  for row in read_by_slot call_builtin call_script; do
    counters_with_lua "$bin" "$row" "$root/bench/lua/calls.lua" ${QF_BENCH_EVENTS:-}
  done
  exit 0
fi
source "$root/bench/lua_compare.sh"
export QF_BENCH_REPEAT=${QF_BENCH_REPEAT:-5} QF_BENCH_BEST_RATIO=${QF_BENCH_BEST_RATIO:-1}
compare_with_lua "$bin" arith_add "$root/bench/lua/values.lua"
compare_with_lua "$bin" "read_by_slot|call_builtin|call_script" "$root/bench/lua/calls.lua"
