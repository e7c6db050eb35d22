#!/usr/bin/env bash
# Runs bench_datastructures and the same work in Lua 5.4 and in LuaJIT with the compiler off, in
# one run, and prints per-item times and ratios (ours / theirs; below 1 is faster); then the JSON
# rows against json-c alone.
# Usage: bench/run_datastructures.sh [path/to/bench_datastructures]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/rel/bench/bench_datastructures}
ours=$(mktemp)
trap 'rm -f "$ours"' EXIT
"$bin" --benchmark_format=csv --benchmark_min_time=0.5 2>/dev/null >"$ours"
# ns per item from items_per_second (column 7), ms per iteration otherwise.
per_item() {
  awk -F, 'NR > 1 && $1 !~ /^"?name/ { n = $1; gsub(/"/, "", n); t = $3; if ($5 == "ms") t *= 1e6; else if ($5 == "us") t *= 1e3
           if ($7 != "") t = 1e9 / $7; print n, t }' "$ours"
}
lua54=$(lua5.4 bench/lua/datastructures.lua)
luajit=$(luajit -joff bench/lua/datastructures.lua)
printf "%-20s %12s %12s %12s %8s %8s\n" operation "ours ns" "lua5.4 ns" "luajit ns" "/lua5.4" "/luajit"
per_item | awk -v a="$lua54" -v b="$luajit" 'BEGIN { n = split(a, x, "\n"); for (i = 1; i <= n; i++) { split(x[i], f, "\t"); l[f[1]] = f[2] }
                                                      n = split(b, x, "\n"); for (i = 1; i <= n; i++) { split(x[i], f, "\t"); j[f[1]] = f[2] } }
  ($1 in l) { printf "%-20s %12.1f %12.1f %12.1f %8.2f %8.2f\n", $1, $2, l[$1], j[$1], $2 / l[$1], $2 / j[$1] }'
echo
per_item | awk '{ t[$1] = $2 } END {
  printf "%-20s %12s %12s %8s\n", "JSON", "ours ms", "json-c ms", "ratio"
  printf "%-20s %12.2f %12.2f %8.2f\n", "json_parse", t["BM_JsonParse"] / 1e6, t["BM_JsoncParse"] / 1e6, t["BM_JsonParse"] / t["BM_JsoncParse"]
  printf "%-20s %12.2f %12.2f %8.2f\n", "json_stringify", t["BM_JsonStringify"] / 1e6, t["BM_JsoncStringify"] / 1e6, t["BM_JsonStringify"] / t["BM_JsoncStringify"] }'
