#!/usr/bin/env bash
# Runs bench_room_step and the same loop in Lua 5.4, then prints the median CPU time of a frame on
# each side and the ratio (ours / Lua; below 1 is faster than Lua). Build first: cmake -S . -B
# build/rel -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build build/rel --target bench_room_step
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$root/build/rel/bench/bench_room_step}"
[ -x "$bin" ] || { echo "no benchmark binary at $bin" >&2; exit 1; }
command -v lua5.4 >/dev/null || { echo "lua5.4 is not installed (scripts/install-packages.sh)" >&2; exit 1; }
ours="$(mktemp)"
theirs="$(mktemp)"
trap 'rm -f "$ours" "$theirs"' EXIT
"$bin" --benchmark_format=csv 2>/dev/null >"$ours"
lua5.4 "$root/bench/lua/room_step.lua" >"$theirs"
# The median rows (CPU time, microseconds).
awk -F, '$1 ~ /_median"?$/ { name = $1; gsub(/"/, "", name); sub(/_median$/, "", name); print name, $4 }' "$ours" >"$ours.us"
printf "%-18s %12s %12s %8s\n" benchmark "ours (us)" "lua (us)" ratio
awk 'NR == FNR { lua[$1] = $2; next }
     ($1 in lua) { printf "%-18s %12.1f %12.1f %8.2f\n", $1, $2, lua[$1], $2 / lua[$1] }' "$theirs" "$ours.us"
rm -f "$ours.us"
