#!/usr/bin/env bash
# Runs bench_library and the same operations in Lua 5.4 and in LuaJIT with its compiler off
# (`luajit -joff`), then prints each time and the ratios (ours / theirs; below 1 is faster).
# Build first: cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
# cmake --build build/rel --target bench_library
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$root/build/rel/bench/bench_library}"
[ -x "$bin" ] || { echo "no benchmark binary at $bin" >&2; exit 1; }
command -v lua5.4 >/dev/null || { echo "lua5.4 is not installed (scripts/install-packages.sh)" >&2; exit 1; }
command -v luajit >/dev/null || { echo "luajit is not installed (scripts/install-packages.sh)" >&2; exit 1; }
ours="$(mktemp)" lua="$(mktemp)" jit="$(mktemp)"
trap 'rm -f "$ours" "$lua" "$jit"' EXIT
"$bin" --benchmark_format=csv --benchmark_min_time=0.3 2>/dev/null |
  awk -F, 'NR > 1 && $1 !~ /^"?name/ {
      name = $1; gsub(/"/, "", name)
      t = $3; if ($5 == "us") t *= 1000; else if ($5 == "ms") t *= 1000000
      if ($7 != "") t = 1e9 / $7
      print name, t }' >"$ours"
lua5.4 "$root/bench/lua/library.lua" >"$lua"
luajit -joff "$root/bench/lua/library.lua" >"$jit"
printf "%-20s %12s %12s %14s %10s %12s\n" operation "ours (ns)" "lua (ns)" "luajit -joff" "ours/lua" "ours/luajit"
awk 'FILENAME == ARGV[1] { lua[$1] = $2; next }
     FILENAME == ARGV[2] { jit[$1] = $2; next }
     ($1 in lua) { printf "%-20s %12.2f %12.2f %14.2f %10.2f %12.2f\n", $1, $2, lua[$1], jit[$1], $2 / lua[$1], $2 / jit[$1] }' \
  "$lua" "$jit" "$ours"
