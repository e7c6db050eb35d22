# Shared by the bench run scripts: the processor's counters per loop pass (perf stat) of one
# benchmark row of ours and of its Lua 5.4 peer, each pinned to the same core, one after the other.
# A pass's count is the difference of two runs of different lengths, so that start-up, the world's
# set-up and the Lua side's warm-up cancel out: ours runs the row 10 and 30 times (google benchmark
# repetitions of one iteration each, every iteration QF passes), Lua the peer script scaled to
# QF_BENCH_SCALE 0.1 and 0.3 (its warm-up is a tenth of each).
# Usage: counters_with_lua BINARY ROW LUA_SCRIPT [EVENTS]
# QF_BENCH_CPU picks the core (default 2); EVENTS is a perf event list (default: cycles,
# instructions, branch misses, L1 data misses, taken branches and store-to-load forwards). Counts
# of the cycles depend on what the core's other hardware thread runs: compare the two sides of one
# call, not calls made minutes apart.
counters_with_lua() {
  local bin=$1 row=$2 script=$3 cpu=${QF_BENCH_CPU:-2} passes=100000 reps
  local events=${4:-cycles,instructions,branch-misses,L1-dcache-load-misses,ex_ret_brn_tkn,ls_stlf}
  local n=20000000 # the peer script's default count of passes (bench/lua/*.lua)
  command -v perf >/dev/null || { echo "perf is not installed" >&2; return 1; }
  count() { # prints "event value" lines of one run
    taskset -c "$cpu" perf stat -x, -e "$events" "$@" 2>&1 >/dev/null | awk -F, '$3 != "" && $1 ~ /^[0-9.]+$/ { print $3, $1 }'
  }
  ours() { count "$bin" --benchmark_filter="^$row\$" --benchmark_min_time=0 --benchmark_repetitions="$1"; }
  lua() { QF_BENCH_ONLY=$row QF_BENCH_SCALE=$1 count lua5.4 "$script"; }
  reps=$(( (30 - 10) * passes ))
  paste <(ours 10) <(ours 30) | awk -v row="$row" -v d="$reps" '{ printf "%-14s ours   %-28s %8.2f\n", row, $1, ($4 - $2) / d }'
  paste <(lua 0.1) <(lua 0.3) | awk -v row="$row" -v d="$(( n / 5 * 11 / 10 ))" '{ printf "%-14s lua5.4 %-28s %8.2f\n", row, $1, ($4 - $2) / d }'
}
