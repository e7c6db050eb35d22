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
# median (the least disturbed run of each side on a shared machine).
lowest() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
step="" update="" lua="" jit=""
for ((r = 0; r < ${QF_BENCH_REPEAT:-1}; ++r)); do
  step="$(lowest "$step" "$(median BM_StepPass10000)")"
  update="$(lowest "$update" "$(median BM_Update10000Steps)")"
  lua="$(lowest "$lua" "$(taskset -c "$cpu" lua5.4 "$root/bench/lua/instances.lua" | awk '{ print $2 }')")"
  jit="$(lowest "$jit" "$(taskset -c "$cpu" luajit -joff "$root/bench/lua/instances.lua" | awk '{ print $2 }')")"
done
printf "%-28s %10s\n" "step pass, ours (us)" "$step" "whole update, ours (us)" "$update" \
  "lua5.4 (us)" "$lua" "luajit -joff (us)" "$jit"
awk -v s="$step" -v u="$update" -v l="$lua" -v j="$jit" 'BEGIN {
  printf "step pass: lua5.4 / ours %.2f, luajit -joff / ours %.2f\n", l / s, j / s
  printf "whole update: lua5.4 / ours %.2f, luajit -joff / ours %.2f\n", l / u, j / u }'
