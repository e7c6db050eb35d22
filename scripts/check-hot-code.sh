#!/usr/bin/env bash
# Checks that a linked planner has the functions of cmake/hot-code.txt placed together: at least half
# of the listed names must be functions of the program (fewer means the list has gone stale and
# wants remaking with scripts/hot-code.sh), and the functions found must lie on hardly more 4 KB
# pages than their sizes fill (more means the linker did not order them).
#
# Usage: scripts/check-hot-code.sh PROGRAM [LIST]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:?usage: check-hot-code.sh PROGRAM [LIST]}
list=${2:-cmake/hot-code.txt}
[ -f "$program" ] || { echo "check-hot-code: no program $program"; exit 1; }
[ -f "$list" ] || { echo "check-hot-code: no list $list"; exit 1; }

# The list's names first, then the program's functions: "address size type name", in decimal.
nm -S -t d --defined-only "$program" | awk -v list="$list" '
  BEGIN {
    while ((getline line < list) > 0)
      if (line != "" && substr(line, 1, 1) != "#" && !(line in wanted)) { wanted[line] = 1; listed++ }
  }
  # Local functions of one name in several objects are each placed, so each counts.
  NF == 4 && $3 ~ /^[tTwW]$/ && ($4 in wanted) {
    if (!($4 in found)) { found[$4] = 1; count++ }
    start = $1 + 0; size = $2 + 0; bytes += size
    first = int(start / 4096); last = int((start + (size > 0 ? size : 1) - 1) / 4096)
    for (p = first; p <= last; p++) pages[p] = 1
  }
  END {
    n = 0; for (p in pages) n++
    filled = int((bytes + 4095) / 4096)
    printf "check-hot-code: %d of %d listed functions found, %d bytes on %d pages (%d filled)\n", count, listed, bytes, n, filled
    if (listed == 0 || count * 2 < listed) { print "check-hot-code: the list is stale: remake it with scripts/hot-code.sh"; exit 1 }
    if (n > filled + filled / 4 + 2) { print "check-hot-code: the listed functions are not placed together"; exit 1 }
  }'
