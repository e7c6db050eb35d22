# Shared by the bench run scripts: runs a benchmark binary (CSV output) and a Lua script that
# prints "name nanoseconds" lines on Lua 5.4 and on LuaJIT with the compiler off, each pinned to
# the same core, then prints each operation's time on every side and the ratios peer / ours
# (above 1: ours is faster).
# Both sides measure CPU time: our benchmarks report CPU time (or, where another thread works for
# them, the process's CPU clock as manual time), and the Lua scripts use os.clock.
# Usage: compare_with_lua BINARY BENCHMARK_FILTER LUA_SCRIPT
# QF_BENCH_CPU picks the core (default 2); QF_BENCH_MIN_TIME the minimum time per benchmark.
compare_with_lua() {
  local bin=$1 filter=$2 script=$3 ours lua54 jit cpu=${QF_BENCH_CPU:-2}
  command -v lua5.4 >/dev/null || { echo "lua5.4 is not installed (scripts/install-packages.sh)" >&2; return 1; }
  command -v luajit >/dev/null || { echo "luajit is not installed (scripts/install-packages.sh)" >&2; return 1; }
  ours="$(mktemp)"
  lua54="$(mktemp)"
  jit="$(mktemp)"
  taskset -c "$cpu" "$bin" --benchmark_filter="$filter" --benchmark_format=csv \
    --benchmark_min_time="${QF_BENCH_MIN_TIME:-0.3}" 2>/dev/null >"$ours"
  taskset -c "$cpu" lua5.4 "$script" >"$lua54"
  taskset -c "$cpu" luajit -joff "$script" >"$jit"

  # Per-operation times: the loop benchmarks report items per second, the others CPU time per
  # iteration (manual time, column 3, where the benchmark measures the process's CPU clock).
  awk -F, 'NR > 1 && $1 !~ /^"?name/ {
      name = $1; gsub(/"/, "", name); manual = name ~ /manual_time/; sub(/\/.*/, "", name)
      unit = $5; t = manual ? $3 : $4
      if (unit == "us") t *= 1000; else if (unit == "ms") t *= 1000000
      if ($7 != "") t = 1e9 / $7
      print name, t
  }' "$ours" >"$ours.ns"

  printf "%-20s %10s %10s %7s %12s %7s\n" operation "ours (ns)" "lua5.4" ratio "luajit -joff" ratio
  awk 'FILENAME == ARGV[1] { a[$1] = $2; next }
       FILENAME == ARGV[2] { b[$1] = $2; next }
       ($1 in a) { printf "%-20s %10.2f %10.2f %7.2f %12.2f %7.2f\n", $1, $2, a[$1], a[$1] / $2, b[$1], b[$1] / $2 }' \
    "$lua54" "$jit" "$ours.ns"
  rm -f "$ours" "$ours.ns" "$lua54" "$jit"
}
