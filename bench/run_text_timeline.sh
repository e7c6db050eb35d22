#!/usr/bin/env bash
# Runs the text scene of bench/run_text.sh on both sides under a system-wide trace of the
# scheduler's switches and wake-ups and of the scenes' frame marks, and prints per side how each
# frame's wall time divides between the main thread, the rasteriser's threads and the X server,
# what overlaps and what waits (bench/thread_timeline.py).
# Usage: bench/run_text_timeline.sh [build dir, default build/rel]; LP_NUM_THREADS passes through;
# TRACE_DIR=folder keeps the traces there (ours, peer) for another look.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/rel}
command -v love >/dev/null || { echo "love is not installed (scripts/install-packages.sh)" >&2; exit 1; }
if [ -n "${TRACE_DIR:-}" ]; then
  work=$TRACE_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
# Inside xvfb-run: the X server of this display (its process id), then the traced program.
cat >"$work/traced.sh" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
out=$1
shift
ps -eo pid=,args= | awk -v d="$DISPLAY" '($2 == "Xvfb" || $2 ~ /\/Xvfb$/) && $3 == d { print $1; exit }' >"$out.x"
perf record -q -a -k CLOCK_MONOTONIC -o "$out" -e sched:sched_switch -e sched:sched_wakeup \
  -e syscalls:sys_enter_write --filter 'count >= 4093 && count <= 4095' -- "$@" >"$out.log" 2>&1
EOF
chmod +x "$work/traced.sh"
echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg); LP_NUM_THREADS=${LP_NUM_THREADS:-default}"
xvfb-run -a -s "-screen 0 1600x900x24" env SDL_VIDEODRIVER=x11 QF_BENCH_MARKS=1 "$work/traced.sh" "$work/ours" \
  "$build/bench/bench_text" --benchmark_filter='WrappedText1000Lines/finish:1' --benchmark_min_time=2
xvfb-run -a -s "-screen 0 1600x900x24" env QF_BENCH_MARKS=1 "$work/traced.sh" "$work/peer" love bench/love/text
echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
for side in ours peer; do
  grep -E '^(WrappedText|text )' "$work/$side.log" || true
  perf script -i "$work/$side" -F comm,pid,tid,cpu,time,event,trace 2>/dev/null |
    python3 bench/thread_timeline.py --x "$(cat "$work/$side.x")"
done
