# Shared by the bench run scripts: runs a benchmark binary (CSV output) and a Lua script that
# prints "name nanoseconds" lines on Lua 5.4 and on LuaJIT with the compiler off, each pinned to
# the same core, then prints each operation's time on every side and the ratios peer / ours
# (above 1: ours is faster).
# Both sides measure CPU time: our benchmarks report CPU time (or, where another thread works for
# them, the process's CPU clock as manual time), and the Lua scripts use os.clock.
# Usage: compare_with_lua BINARY BENCHMARK_FILTER LUA_SCRIPT
# QF_BENCH_CPU picks the core (default 2); QF_BENCH_MIN_TIME the minimum time per benchmark;
# QF_BENCH_REPEAT (default 1) runs the three sides that many times, one after the other in turn,
# and keeps each side's fastest time per operation (on a shared machine the least disturbed run
# of each side, taken in the same minutes) beside the min-max of the rounds' own ratios.
# QF_BENCH_BEST_RATIO=1 adds two columns at the end of each line: the ratio of the peer's best
# time to ours (Lua 5.4's, then LuaJIT's), which a disturbed round of one side does not move as it
# moves that round's own ratio; the other columns stay where and what they were.
compare_with_lua() {
  local bin=$1 filter=$2 script=$3 cpu=${QF_BENCH_CPU:-2} repeat=${QF_BENCH_REPEAT:-1} ours lua54 jit r
  command -v lua5.4 >/dev/null || { echo "lua5.4 is not installed (scripts/install-packages.sh)" >&2; return 1; }
  command -v luajit >/dev/null || { echo "luajit is not installed (scripts/install-packages.sh)" >&2; return 1; }
  ours="$(mktemp)"
  lua54="$(mktemp)"
  jit="$(mktemp)"
  for ((r = 0; r < repeat; ++r)); do
    taskset -c "$cpu" "$bin" --benchmark_filter="$filter" --benchmark_format=csv \
      --benchmark_min_time="${QF_BENCH_MIN_TIME:-0.3}" 2>/dev/null >"$ours.csv"
    # Per-operation times: the loop benchmarks report items per second, the others CPU time per
    # iteration (manual time, column 3, where the benchmark measures the process's CPU clock).
    # Only the CSV's rows: what the runtime itself prints on the same output (its log lines) has
    # no columns.
    awk -F, 'NR > 1 && NF >= 5 && $1 !~ /^"?name/ {
        name = $1; gsub(/"/, "", name); manual = name ~ /manual_time/; sub(/\/.*/, "", name)
        unit = $5; t = manual ? $3 : $4
        if (unit == "us") t *= 1000; else if (unit == "ms") t *= 1000000
        if ($7 != "") t = 1e9 / $7
        print name, t, r
    }' r="$r" "$ours.csv" >>"$ours"
    taskset -c "$cpu" lua5.4 "$script" | awk '{ print $1, $2, r }' r="$r" >>"$lua54"
    taskset -c "$cpu" luajit -joff "$script" | awk '{ print $1, $2, r }' r="$r" >>"$jit"
  done

  # Best time of each side, and the ratio peer / ours as min-max over the rounds (each round's two
  # sides ran within seconds of each other). Rows without a peer (the raw forms) show our time only.
  local best=${QF_BENCH_BEST_RATIO:-0}
  if [ "$best" = 1 ]; then
    printf "%-28s %10s %10s %13s %12s %13s %10s %10s\n" operation "ours (ns)" "lua5.4" "ratio min-max" "luajit -joff" \
      "ratio min-max" "lua/best" "jit/best"
  else
    printf "%-28s %10s %10s %13s %12s %13s\n" operation "ours (ns)" "lua5.4" "ratio min-max" "luajit -joff" "ratio min-max"
  fi
  awk -v best="$best" 'function keep(m, k, v) { if (!(k in m) || v < m[k]) m[k] = v }
       function span(p, k,    i, lo, hi, v) {
         for (i = 0; i < rounds; ++i) if ((k, i) in p && (k, i) in ro) { v = p[k, i] / ro[k, i]
           if (lo == "" || v < lo) lo = v; if (hi == "" || v > hi) hi = v }
         return sprintf("%.2f-%.2f", lo, hi)
       }
       FILENAME == ARGV[1] { keep(a, $1, $2); ra[$1, $3] = $2; next }
       FILENAME == ARGV[2] { keep(b, $1, $2); rb[$1, $3] = $2; next }
       { keep(o, $1, $2); ro[$1, $3] = $2; if ($3 + 1 > rounds) rounds = $3 + 1; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
       END { for (i = 1; i <= n; ++i) { k = order[i]
               if (!(k in a)) { printf "%-28s %10.2f\n", k, o[k]; continue }
               printf "%-28s %10.2f %10.2f %13s %12.2f %13s", k, o[k], a[k], span(ra, k), b[k], span(rb, k)
               if (best == 1) printf " %10.2f %10.2f", a[k] / o[k], b[k] / o[k]
               printf "\n" } }' \
    "$lua54" "$jit" "$ours"
  rm -f "$ours" "$ours.csv" "$lua54" "$jit"
}
