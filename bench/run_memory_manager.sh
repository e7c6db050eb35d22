#!/usr/bin/env bash
# Runs bench_memory_manager (the manager and glibc, in a program without mimalloc) and
# bench_memory_manager_mimalloc in turn, ROUNDS times, and prints per row each side's time as
# min-max over the rounds and the ratios glibc / manager and mimalloc / manager (above 1: the
# manager is faster) as min-max of the rounds' own ratios, so that each ratio compares runs taken
# within seconds of each other. Times per iteration: one block, or one batch of 1,000; CPU time for
# the one-thread rows, wall time for the four-thread ones.
# Usage: bench/run_memory_manager.sh [build/rel/bench] [rounds]; QF_BENCH_FILTER picks rows (a
# Google Benchmark filter).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/rel/bench}
rounds=${2:-3}
all=$(mktemp)
trap 'rm -f "$all"' EXIT
for round in $(seq "$rounds"); do
  for bin in "$dir/bench_memory_manager" "$dir/bench_memory_manager_mimalloc"; do
    [ -x "$bin" ] || continue
    "$bin" --benchmark_format=csv --benchmark_filter="${QF_BENCH_FILTER:-.}" --benchmark_min_time="${QF_BENCH_MIN_TIME:-0.2}" 2>/dev/null |
      awk -F, 'NR > 1 && $1 !~ /^"?name/ {
          n = $1; gsub(/"/, "", n); t = n ~ /threads/ ? $3 : $4; if ($5 == "us") t *= 1e3; else if ($5 == "ms") t *= 1e6
          side = n; sub(/^[^<]*</, "", side); sub(/>.*/, "", side)
          clear = side ~ /Clear|Calloc/ ? " zeroed" : ""
          side = side ~ /^Manager/ ? "manager" : side ~ /^Mimalloc/ ? "mimalloc" : "glibc"
          op = n; sub(/<[^>]*>/, "", op); sub(/^BM_/, "", op); sub(/\/real_time/, "", op)
          sub(/\/0\//, "/own sizes/", op); sub(/\/1\//, "/one size/", op); sub(/\/0$/, "", op)
          print op clear, side, t, r }' r="$round" >>"$all"
  done
done
awk '{ k = $0; t = $(NF - 1); r = $NF; side = $(NF - 2); NF -= 3; op = $0
       if (!(op in seen)) { seen[op] = 1; order[++n] = op }
       at[op, side, r] = t; if (r > rounds) rounds = r }
  function span(op, side,    i, lo, hi, v) {
    for (i = 1; i <= rounds; i++) if ((op, side, i) in at) { v = at[op, side, i]; if (lo == "" || v < lo) lo = v; if (hi == "" || v > hi) hi = v }
    return lo == "" ? "-" : sprintf("%.1f-%.1f", lo, hi)
  }
  function ratio(op, side,    i, lo, hi, v) {
    for (i = 1; i <= rounds; i++) if ((op, side, i) in at && (op, "manager", i) in at) {
      v = at[op, side, i] / at[op, "manager", i]; if (lo == "" || v < lo) lo = v; if (hi == "" || v > hi) hi = v }
    return lo == "" ? "-" : sprintf("%.2f-%.2f", lo, hi)
  }
  END {
    printf "%-42s %14s %14s %14s %12s %12s\n", "row (ns)", "manager", "glibc", "mimalloc", "glibc/mgr", "mimalloc/mgr"
    for (i = 1; i <= n; i++) { op = order[i]
      printf "%-42s %14s %14s %14s %12s %12s\n", op, span(op, "manager"), span(op, "glibc"), span(op, "mimalloc"), ratio(op, "glibc"), ratio(op, "mimalloc") }
  }' "$all"
