#!/usr/bin/env bash
# Remakes cmake/hot-code.txt, the functions the planner's frames run, which the linker places
# together at the start of the program's code (see the top CMakeLists.txt): an idle frame then
# touches about a quarter of the code pages it touched with its functions spread over the whole text.
#
# The planner (a RelWithDebInfo build's) runs under callgrind on a virtual X server of its own, in the
# sign-in room with a server address where nothing listens. When the build has the idle rooms'
# benchmark, each of its rooms (signed in: the views, the dashboard, the course room, settings) is
# counted too, over the benchmark's short window (QF_BENCH_SMOKE), four rooms at a time; a room's
# functions would otherwise lie outside the placed ones. Instructions are counted only once its
# main loop has run for a few seconds, for SECONDS more (default 60; under callgrind a frame takes
# some 130 ms). The list is the main thread's functions, those every room ran first, then those of
# fewer rooms, each set of rooms' functions together (most called first within it), so that a
# room's frame touches the common pages and its own; then the functions the other threads ran.
# Names are the linker's (mangled, with the compiler's clone suffixes), so the program may have
# been linked with or without an earlier list.
#
#   bash scripts/hot-code.sh BUILD_DIR [SECONDS]     (HOT_CODE_KEEP=1 keeps the run's files and says where)
#
# A stale list only costs speed: names the program no longer has are passed over by the linker.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(cd "${1:?usage: hot-code.sh BUILD_DIR [SECONDS]}" && pwd)
seconds=${2:-60}
program=$build/Tidewell
[ -x "$program" ] || { echo "no program $program" >&2; exit 1; }
for tool in valgrind callgrind_control Xvfb python3; do
  command -v $tool >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

state=$(mktemp -d)
[ -n "${HOT_CODE_KEEP:-}" ] && echo "state in $state"
. "$root/scripts/started.sh" # `started`, stop_started, await_line
stop_all() {
  stop_started
  [ -n "${HOT_CODE_KEEP:-}" ] || rm -rf "$state"
}
trap stop_all EXIT

setsid Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$state/display" 2>"$state/xvfb.log" &
started+=("$!")
await_line "$state/display" "^[0-9]+$" >/dev/null || { echo "Xvfb did not start" >&2; exit 1; }

mkdir -p "$state/data" "$state/cache"
DISPLAY=":$(head -n1 "$state/display")" XDG_DATA_HOME="$state/data" XDG_CACHE_HOME="$state/cache" \
  SDL_AUDIODRIVER=dummy TIDEWELL_SERVER=http://127.0.0.1:9 \
  valgrind --tool=callgrind --instr-atstart=no --separate-threads=yes --demangle=no \
  --compress-strings=no --compress-pos=no --callgrind-out-file="$state/cg.out" \
  "$program" >"$state/log.txt" 2>&1 &
started+=("$!")
planner=${started[-1]}
await_line "$state/log.txt" "Entering main loop" 0 6000 >/dev/null || { echo "the planner did not start:" >&2; tail "$state/log.txt" >&2; exit 1; }
sleep 5 # the first frames load and compile what later frames only use
callgrind_control -i on "$planner" >/dev/null
sleep "$seconds"
callgrind_control -d "$planner" >/dev/null
kill "$planner"
wait "$planner" 2>/dev/null || true
started=("${started[@]:0:1}")

rooms=$build/bench/bench_idle_rooms
if [ -x "$rooms" ]; then
  mkdir -p "$state/rooms"
  count_room() {
    QF_BENCH_SMOKE=1 valgrind --tool=callgrind --separate-threads=yes --demangle=no --compress-strings=no \
      --compress-pos=no --callgrind-out-file="$state/rooms/cg.%p" "$rooms" --benchmark_filter="room:$1/" \
      >"$state/rooms/log$1.txt" 2>&1 || { echo "room $1 was not counted:" >&2; tail -3 "$state/rooms/log$1.txt" >&2; }
  }
  for first in 0 4; do
    counting=()
    for room in $first $((first + 1)) $((first + 2)) $((first + 3)); do
      count_room $room &
      counting+=("$!")
    done
    wait "${counting[@]}" # not the X server, which runs till the end
  done
fi

mkdir -p "$root/cmake"
python3 - "$program" "$state" "$rooms" >"$root/cmake/hot-code.txt" <<'EOF'
import collections, glob, os, re, sys
program, state, rooms = sys.argv[1], sys.argv[2], sys.argv[3]
def level_free(name):
    # A recursive function's deeper levels are named with a quote and the level.
    return re.sub(r"'[0-9]+$", '', name.strip())
def counts(paths):
    """Instructions each function of the program ran itself, and the calls it had."""
    cost, calls = collections.Counter(), collections.Counter()
    for path in paths:
        ob = fn = callee = None
        after_call = False
        for line in open(path):
            if line.startswith('ob='): ob = line[3:].strip()
            elif line.startswith('fn='): fn = level_free(line[3:]); after_call = False
            elif line.startswith('cfn='): callee = level_free(line[4:])
            elif line.startswith('calls='): calls[callee] += int(line[6:].split()[0]); after_call = True
            elif line[:1].isdigit() or line[:1] in '+-*':
                if after_call: after_call = False; continue  # the callee's inclusive cost
                parts = line.split()
                if ob in (program, rooms) and fn and len(parts) >= 2: cost[fn] += int(parts[1])
    return cost, calls
def ranked(groups):
    # The functions every room's frames run first, then those of fewer rooms, the functions of one
    # set of rooms together (a room's frame then touches its own functions' pages and the common
    # ones, not pages shared with the functions of rooms it never shows); within a set, most often
    # called first. A function nobody called while counting (the main loop) comes first of its set.
    cost, calls = collections.Counter(), collections.Counter()
    ran_in = collections.defaultdict(int)  # a bit for each group a function ran in
    for k, paths in enumerate(groups):
        c, n = counts(paths)
        cost.update(c); calls.update(n)
        for f, v in c.items():
            if v > 0: ran_in[f] |= 1 << k
    ran = [f for f, c in cost.items() if c > 0 and not f.startswith('0x')]
    return sorted(ran, key=lambda f: (-bin(ran_in[f]).count('1'), -ran_in[f], -(calls[f] or float('inf')), -cost[f], f))
# Dumps are named cg.out.<dump>-<thread>; thread 01 is the main thread. The dump at exit (no dump
# number) holds what ran after the asked-for one and is left out.
# A room's child dumps its measured window as cg.<pid>.1-<thread>; the dumps at exit (cg.<pid>-<thread>)
# are left out.
dumps = sorted(glob.glob(os.path.join(state, 'cg.out.*-*')))
dumps += sorted(p for p in glob.glob(os.path.join(state, 'rooms', 'cg.*')) if re.search(r'\.[0-9]+\.[0-9]+-[0-9]+$', p))
# One group of dumps a room: the program's own run (the sign-in room), then each room's window.
signin = [p for p in dumps if os.path.basename(p).startswith('cg.out.')]
main = ranked([[p for p in signin if p.endswith('-01')]] + [[p] for p in dumps if p not in signin and p.endswith('-01')])
listed = set(main)
others = [f for f in ranked([[p for p in dumps if not p.endswith('-01')]]) if f not in listed]
print("# The functions the planner's frames run, those of every room first: remade by scripts/hot-code.sh.")
print('# %d of the main thread, %d more of the other threads.' % (len(main), len(others)))
for f in main + others: print(f)
EOF
echo "$(grep -vc '^#' "$root/cmake/hot-code.txt") functions in cmake/hot-code.txt"
