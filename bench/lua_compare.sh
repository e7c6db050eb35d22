# Shared by the bench run scripts: runs a benchmark binary (CSV output) and a Lua 5.4 script that
# prints "name nanoseconds" lines, then prints each operation's time on both sides and the ratio
# (ours / Lua; below 1 is faster than Lua).
# Usage: compare_with_lua BINARY BENCHMARK_FILTER LUA_SCRIPT
compare_with_lua() {
  local bin=$1 filter=$2 script=$3 ours theirs
  command -v lua5.4 >/dev/null || { echo "lua5.4 is not installed (scripts/install-packages.sh)" >&2; return 1; }
  ours="$(mktemp)"
  theirs="$(mktemp)"
  "$bin" --benchmark_filter="$filter" --benchmark_format=csv --benchmark_min_time=0.3 2>/dev/null >"$ours"
  lua5.4 "$script" >"$theirs"

  # Per-operation times: the loop benchmarks report items per second, the others time per iteration.
  awk -F, 'NR > 1 && $1 !~ /^"?name/ {
      name = $1; gsub(/"/, "", name); sub(/\/.*/, "", name)
      unit = $5; t = $3
      if (unit == "us") t *= 1000; else if (unit == "ms") t *= 1000000
      if ($7 != "") t = 1e9 / $7
      print name, t
  }' "$ours" >"$ours.ns"

  printf "%-20s %12s %12s %8s\n" operation "ours (ns)" "lua (ns)" ratio
  awk 'NR == FNR { lua[$1] = $2; next }
       ($1 in lua) { printf "%-20s %12.2f %12.2f %8.2f\n", $1, $2, lua[$1], $2 / lua[$1] }' "$theirs" "$ours.ns"
  rm -f "$ours" "$ours.ns" "$theirs"
}
