#!/usr/bin/env bash
# Compares the least bodies in the runner library with least-bodies.txt (see Platform/Least.h).
# Fails on a least body missing from the list, a listed one that is gone, a least body that is
# also defined strong (a weak body in an archive can win over the real one), a function with two
# least bodies, a least body outside an <Area>_Least.cpp object, and an <Area>_Least.cpp object
# that defines anything strong. Least bodies whose signature matches no declaration do not
# compile (the _Least.cpp files are built with missing-declaration errors).
#
# Usage: scripts/check-least.sh [path/to/libquillfen.a]   (default build/test/libquillfen.a)
set -uo pipefail
cd "$(dirname "$0")/.."
archive=${1:-build/test/libquillfen.a}
list=least-bodies.txt
[ -f "$archive" ] || { echo "check-least: no archive $archive"; exit 1; }
[ -f "$list" ] || { echo "check-least: no $list"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every symbol of the archive with its object: "object<TAB>binding<TAB>section<TAB>name".
objdump -tC "$archive" | awk '
  /^In archive/ { next }
  /file format/ { obj = $1; sub(/:$/, "", obj); next }
  /^[0-9a-f]+ / {
    line = $0
    tab = index(line, "\t")
    if (tab == 0) next
    head = substr(line, 1, tab - 1)
    rest = substr(line, tab + 1)
    n = split(head, f, " ")
    section = f[n]
    # Column 18 holds l (local) or g (global), column 19 w for a weak symbol.
    binding = substr(line, 19, 1) == "w" ? "w" : substr(line, 18, 1)
    sp = index(rest, " ")
    name = substr(rest, sp + 1)
    sub(/^\.hidden /, "", name)
    if (section == "*UND*" || name == "") next
    print obj "\t" binding "\t" section "\t" name
  }' > "$work/symbols"

status=0
fail() { echo "check-least: $*"; status=1; }

# Least bodies: weak functions in the least section.
awk -F'\t' '$3 == ".text.qf_least" && $2 == "w"' "$work/symbols" > "$work/least-rows"
cut -f4 "$work/least-rows" | LC_ALL=C sort > "$work/least-all"
LC_ALL=C sort -u "$work/least-all" > "$work/least"
while read -r name; do fail "two least bodies of $name"; done < <(uniq -d "$work/least-all")
while read -r row; do fail "least body outside a _Least.cpp file: $row"; done < <(
  awk -F'\t' '$1 !~ /_Least\.cpp\.o$/ { print $1 ": " $4 }' "$work/least-rows")
# An <Area>_Least.cpp object defines least bodies only (its own local helpers aside).
while read -r row; do fail "strong definition in a _Least.cpp file: $row"; done < <(
  awk -F'\t' '$1 ~ /_Least\.cpp\.o$/ && $2 == "g" { print $1 ": " $4 }' "$work/symbols")
# Weak and strong: a least body that some object also defines strong.
awk -F'\t' '$2 == "g" && $3 != "*UND*" && $3 != "*COM*" { print $4 }' "$work/symbols" | LC_ALL=C sort -u > "$work/strong"
while read -r name; do fail "$name is both a least body and built"; done < <(comm -12 "$work/least" "$work/strong")

# The committed list: one demangled signature a line, sorted, no blank or comment lines.
LC_ALL=C sort -c "$list" 2>/dev/null || fail "$list is not sorted (LC_ALL=C sort)"
LC_ALL=C sort -u "$list" > "$work/listed"
LC_ALL=C sort -u "$work/least" > "$work/found"
while read -r name; do fail "least body not in $list: $name"; done < <(comm -13 "$work/listed" "$work/found")
while read -r name; do fail "listed in $list but gone: $name"; done < <(comm -23 "$work/listed" "$work/found")

if [ $status -eq 0 ]; then
  echo "check-least: $(wc -l < "$work/found") least bodies, as listed in $list"
fi
exit $status
