#!/usr/bin/env bash
# Runs bench_datastructures and the same work in Lua 5.4 and in LuaJIT with the compiler off, in
# one run, rounds taken in turn (the best of the rounds counts, so a busy moment of a shared
# machine does not land on one side only), and prints per-item times and ratios (ours / theirs;
# below 1 is faster); then the JSON rows against json-c alone. Each benchmark runs in a process of
# its own: one benchmark's heap (the JSON trees above all) otherwise changes the next one's time.
# Usage: bench/run_datastructures.sh [path/to/bench_datastructures] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/rel/bench/bench_datastructures}
rounds=${2:-3}
all=$(mktemp)
trap 'rm -f "$all"' EXIT
for round in $(seq "$rounds"); do
  for name in $("$bin" --benchmark_list_tests); do
    "$bin" --benchmark_filter="^$name\$" --benchmark_format=csv --benchmark_min_time=0.3 2>/dev/null |
      awk -F, 'NR > 1 && $1 !~ /^"?name/ { n = $1; gsub(/"/, "", n); t = $4; if ($5 == "ms") t *= 1e6; else if ($5 == "us") t *= 1e3
               if ($7 != "" && n !~ /Json/) t = 1e9 / $7; print "ours", n, t }' >>"$all"
  done
  lua5.4 bench/lua/datastructures.lua | awk '{ print "lua", $1, $2 }' >>"$all"
  luajit -joff bench/lua/datastructures.lua | awk '{ print "luajit", $1, $2 }' >>"$all"
done
awk '{ k = $1 SUBSEP $2; if (!(k in best) || $3 < best[k]) best[k] = $3; names[$2] = 1 }
  END {
    printf "%-20s %12s %12s %12s %8s %8s\n", "operation (ns/item)", "ours", "lua5.4", "luajit -joff", "/lua5.4", "/luajit"
    split("BM_MapInsert BM_MapLookup BM_ListAddIterate BM_GridSort", rows, " ")
    for (i = 1; i <= 4; i++) { r = rows[i]; o = best["ours", r]; l = best["lua", r]; j = best["luajit", r]
      printf "%-20s %12.1f %12.1f %12.1f %8.2f %8.2f\n", r, o, l, j, o / l, o / j }
    printf "\n%-20s %12s %12s %8s\n", "JSON (ms per 1 MB)", "ours", "json-c", "ratio"
    p = best["ours", "BM_JsonParse"]; pc = best["ours", "BM_JsoncParse"]
    s = best["ours", "BM_JsonStringify"]; sc = best["ours", "BM_JsoncStringify"]
    printf "%-20s %12.2f %12.2f %8.2f\n", "json_parse", p / 1e6, pc / 1e6, p / pc
    printf "%-20s %12.2f %12.2f %8.2f\n", "json_stringify", s / 1e6, sc / 1e6, s / sc
  }' "$all"
