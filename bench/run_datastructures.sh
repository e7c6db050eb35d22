#!/usr/bin/env bash
# Runs bench_datastructures and the same work in Lua 5.4 and in LuaJIT with the compiler off, in
# one run, rounds taken in turn (the best of the rounds counts, so a busy moment of a shared
# machine does not land on one side only), and prints per-item times and ratios (ours / theirs;
# below 1 is faster); then the JSON rows against json-c alone. Each benchmark runs in a process of
# its own: one benchmark's heap (the JSON trees above all) otherwise changes the next one's time.
# Beside the best of the rounds, the median of the rounds' own ratios: on a loaded machine the
# sides' best times may come from quieter and busier moments, while one round's two sides ran
# within seconds of each other.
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
               if ($7 != "" && n !~ /Json/) t = 1e9 / $7; print "ours", n, t, r }' r="$round" >>"$all"
  done
  lua5.4 bench/lua/datastructures.lua | awk '{ print "lua", $1, $2, r }' r="$round" >>"$all"
  luajit -joff bench/lua/datastructures.lua | awk '{ print "luajit", $1, $2, r }' r="$round" >>"$all"
done
awk 'function median(row, peer,    n, i, j, t, v) {
      n = 0
      for (i = 1; i <= rounds; i++) if ((row, "ours", i) in at && (row, peer, i) in at) v[++n] = at[row, "ours", i] / at[row, peer, i]
      for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
      return n ? (n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2) : 0
    }
  { k = $1 SUBSEP $2; if (!(k in best) || $3 < best[k]) best[k] = $3; at[$2, $1, $4] = $3; if ($4 > rounds) rounds = $4 }
  END {
    printf "%-20s %10s %10s %12s %8s %8s %10s %10s\n", "operation (ns/item)", "ours", "lua5.4", "luajit -joff", "/lua5.4", "/luajit", "median /lua", "median /jit"
    split("BM_MapInsert BM_MapLookup BM_ListAddIterate BM_GridSort", rows, " ")
    for (i = 1; i <= 4; i++) { r = rows[i]; o = best["ours", r]; l = best["lua", r]; j = best["luajit", r]
      printf "%-20s %10.1f %10.1f %12.1f %8.2f %8.2f %10.2f %10.2f\n", r, o, l, j, o / l, o / j, median(r, "lua"), median(r, "luajit") }
    for (i = 1; i <= rounds; i++) { at["BM_JsonParse", "jsonc", i] = at["BM_JsoncParse", "ours", i]; at["BM_JsonStringify", "jsonc", i] = at["BM_JsoncStringify", "ours", i] }
    printf "\n%-20s %12s %12s %8s %10s\n", "JSON (ms per 1 MB)", "ours", "json-c", "ratio", "median"
    p = best["ours", "BM_JsonParse"]; pc = best["ours", "BM_JsoncParse"]
    s = best["ours", "BM_JsonStringify"]; sc = best["ours", "BM_JsoncStringify"]
    printf "%-20s %12.2f %12.2f %8.2f %10.2f\n", "json_parse", p / 1e6, pc / 1e6, p / pc, median("BM_JsonParse", "jsonc")
    pt = best["ours", "BM_JsonParseThroughJsonc"]
    printf "%-20s %12.2f %12.2f %8.2f   (through json-c'"'"'s tree)\n", "", pt / 1e6, pc / 1e6, pt / pc
    printf "%-20s %12.2f %12.2f %8.2f %10.2f\n", "json_stringify", s / 1e6, sc / 1e6, s / sc, median("BM_JsonStringify", "jsonc")
    printf "%-20s %12s %12.2f   (json-c building the tree from records, then writing it)\n", "", "", best["ours", "BM_JsoncBuildStringify"] / 1e6
  }' "$all"
