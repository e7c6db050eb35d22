#!/usr/bin/env bash
# The runtime-against-peer rows whose verdicts bench/README.md's summary gives from a range over
# rounds, ROUNDS rounds on the two cores that were least busy over the 3 s before each round
# (/proc/stat): on the first, the call, value, member and 10,000-instance rows against Lua 5.4
# and LuaJIT -joff one after the other; on the second, beside them, the allocator's one-thread
# rows against glibc and mimalloc, then JSON against json-c. Each side of a comparison runs on
# the same core as its peer, by turns within the round (one round of each script), so a round's
# ratio compares runs taken within seconds of each other. Each script's output goes to
# OUT/roundN/<name>.txt with its load and stolen time (bench/with_load.sh) at its end.
# Usage: bench/run_two_cores.sh OUT [rounds, default 4] [build dir, default build/rel]
set -uo pipefail
cd "$(dirname "$0")/.."
out=${1:?usage: bench/run_two_cores.sh OUT [rounds] [build dir]}
rounds=${2:-4}
build=${3:-build/rel}
export QF_BENCH_REPEAT=1
# The two cores with the least busy time over three seconds.
quietest() {
  local before after
  before=$(grep '^cpu[0-9]' /proc/stat)
  sleep 3
  after=$(grep '^cpu[0-9]' /proc/stat)
  awk 'FNR == NR { for (i = 2; i <= 9; ++i) t0[$1] += $i; i0[$1] = $5 + $6; next }
       { t = 0; for (i = 2; i <= 9; ++i) t += $i; busy = (t - t0[$1]) - ($5 + $6 - i0[$1])
         print busy, substr($1, 4) }' <(echo "$before") <(echo "$after") | sort -n | head -2 | awk '{ print $2 }' | paste -sd' '
}
for round in $(seq "$rounds"); do
  dir=$out/round$round
  mkdir -p "$dir"
  read -r a b <<<"$(quietest)"
  echo "round $round: cores $a and $b"
  run() { # name core command...
    local name=$1 core=$2
    shift 2
    CORES=$core bench/with_load.sh "$@" >"$dir/$name.txt" 2>&1
  }
  (
    run calls "$a" env QF_BENCH_CPU="$a" bench/run_calls.sh "$build/bench/bench_calls"
    run values "$a" env QF_BENCH_CPU="$a" bench/run_values.sh "$build/bench/bench_values"
    run objects "$a" env QF_BENCH_CPU="$a" bash -c "source bench/lua_compare.sh &&
      compare_with_lua '$build/bench/bench_objects' '^(struct|member)' bench/lua/objects.lua"
    run instances "$a" env QF_BENCH_CPU="$a" bench/run_instances.sh "$build/bench/bench_instances"
  ) &
  (
    run memory "$b" env QF_BENCH_FILTER='^BM_AllocFree<[A-Za-z]*>/[0-9]*/0$' \
      taskset -c "$b" bench/run_memory_manager.sh "$build/bench" 1
    run json "$b" taskset -c "$b" bench/run_datastructures.sh "$build/bench/bench_datastructures" 1
  ) &
  wait
done
