#!/usr/bin/env bash
# One round of every row of bench/README.md's summary table "The runtime against its peers"
# that these scripts cover, pinned as its Run section says, each script's output in a file
# of its own under OUT with the load and the stolen time of its run (bench/with_load.sh) at its
# end. Run it several times, interleaved with anything compared against it.
# Usage: bench/run_compared_rows.sh OUT [build dir, default build/rel]
# Phases: the Lua and allocator scripts side by side on cores 2, 3, 4 and 11-14; then JSON on
# cores 2-4 beside the four collector rows on core pairs 5-6, 7-8, 9-10, 11-12; then the scenes
# against LOVE (text, quads, particles on cores 10-14) one after the other.
set -uo pipefail
cd "$(dirname "$0")/.."
out=${1:?usage: bench/run_compared_rows.sh OUT [build dir]}
build=${2:-build/rel}
mkdir -p "$out"
source bench/lua_compare.sh
run() { # name cores command...
  local name=$1 cores=$2
  shift 2
  CORES=$cores bench/with_load.sh "$@" >"$out/$name.txt" 2>&1
}
export QF_BENCH_REPEAT=3
run calls 2 env QF_BENCH_CPU=2 bench/run_calls.sh "$build/bench/bench_calls" &
run values 3 env QF_BENCH_CPU=3 bench/run_values.sh "$build/bench/bench_values" &
run objects 4 env QF_BENCH_CPU=4 bash -c "source bench/lua_compare.sh &&
  compare_with_lua '$build/bench/bench_objects' '^(struct|member)' bench/lua/objects.lua" &
run memory 11-14 taskset -c 11,12,13,14 bench/run_memory_manager.sh "$build/bench" 3 &
wait
run json 2-4 taskset -c 2,3,4 bench/run_datastructures.sh "$build/bench/bench_datastructures" 3 &
row=0
for pair in 5,6 7,8 9,10 11,12; do
  filter=("gc_step_1m_live/0/0/" "gc_step_1m_live/20/0/" "gc_step_1m_live/0/1/" "gc_step_1m_live/20/1/")
  run "gc$row" "$pair" taskset -c "$pair" "$build/bench/bench_objects" --benchmark_filter="${filter[$row]}" \
    --benchmark_counters_tabular=true &
  row=$((row + 1))
done
wait
run text 0-14 bench/run_text.sh "$build"
run quads 0-14 bench/run_graphics_quads.sh "$build"
run particles 10-14 env PIN=10-14 bench/run_particles.sh "$build"
run text_timeline 0-14 bench/run_text_timeline.sh "$build"
run text_timeline_serial 0-14 env LP_NUM_THREADS=0 bench/run_text_timeline.sh "$build"
