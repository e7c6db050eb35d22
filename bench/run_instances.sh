#!/usr/bin/env bash
# Runs bench_instances and the same loop on Lua 5.4 and LuaJIT (compiler off), each pinned to one
# core, then prints the median CPU time per frame of each and the ratios peer / ours (above 1:
# ours faster). Build first: cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# -DQF_BENCH=ON && cmake --build build/rel --target bench_instances
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$root/build/rel/bench/bench_instances}"
cpu=${QF_BENCH_CPU:-2}
[ -x "$bin" ] || { echo "no benchmark binary at $bin" >&2; exit 1; }
command -v lua5.4 >/dev/null || { echo "lua5.4 is not installed (scripts/install-packages.sh)" >&2; exit 1; }
command -v luajit >/dev/null || { echo "luajit is not installed (scripts/install-packages.sh)" >&2; exit 1; }
median() {
  taskset -c "$cpu" "$bin" --benchmark_filter="$1" --benchmark_format=csv 2>/dev/null |
    awk -F, '/^name,/ { for (i = 1; i <= NF; ++i) if ($i ~ /median_cpu_us/) c = i; next } c { print $c }'
}
# QF_BENCH_REPEAT (default 1): the four runs that many times in turn, keeping each one's fastest
# median (the least disturbed run of each side on a shared machine). QF_BENCH_LUA_FRAME=1 adds
# the same frame in Lua (bench/lua/instances_frame.lua: the step functions and the per-instance
# work of the frame's walks) on both engines, for the whole update against the same work.
lowest() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
peer() { taskset -c "$cpu" "$@" | awk '{ print $2 }'; }
step="" update="" lua="" jit="" luaframe="" jitframe=""
for ((r = 0; r < ${QF_BENCH_REPEAT:-1}; ++r)); do
  step="$(lowest "$step" "$(median "^BM_StepPass10000/")")"
  update="$(lowest "$update" "$(median "^BM_Update10000Steps/")")"
  lua="$(lowest "$lua" "$(peer lua5.4 "$root/bench/lua/instances.lua")")"
  jit="$(lowest "$jit" "$(peer luajit -joff "$root/bench/lua/instances.lua")")"
  if [ "${QF_BENCH_LUA_FRAME:-0}" = 1 ]; then
    luaframe="$(lowest "$luaframe" "$(peer lua5.4 "$root/bench/lua/instances_frame.lua")")"
    jitframe="$(lowest "$jitframe" "$(peer luajit -joff "$root/bench/lua/instances_frame.lua")")"
  fi
done
printf "%-28s %10s\n" "step pass, ours (us)" "$step" "whole update, ours (us)" "$update" \
  "lua5.4 (us)" "$lua" "luajit -joff (us)" "$jit"
[ -n "$luaframe" ] && printf "%-28s %10s\n" "lua5.4 frame (us)" "$luaframe" "luajit -joff frame (us)" "$jitframe"
awk -v s="$step" -v u="$update" -v l="$lua" -v j="$jit" 'BEGIN {
  printf "step pass: lua5.4 / ours %.2f, luajit -joff / ours %.2f\n", l / s, j / s
  printf "whole update: lua5.4 / ours %.2f, luajit -joff / ours %.2f\n", l / u, j / u }'
[ -n "$luaframe" ] && awk -v u="$update" -v l="$luaframe" -v j="$jitframe" 'BEGIN {
  printf "whole update against the Lua frame: lua5.4 / ours %.2f, luajit -joff / ours %.2f\n", l / u, j / u }'
exit 0
