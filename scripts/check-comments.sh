#!/usr/bin/env bash
# Fails on a step comment that gives only its number ("// 3." instead of "// 3. Room start: index,
# cameras"), and on a source file over 700 lines that does not open with an index of its sections
# (a "Sections:" list in its first comment).
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
files=$(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' | grep -v '^build/')
# A bare number, a bare range ("5.-6.") or a number followed only by a parenthesis.
if grep -nE '^[[:space:]]*//[[:space:]]*[0-9]+\.([[:space:]]*-[[:space:]]*[0-9]+\.)?[[:space:]]*(\(.*)?$' $files; then
  echo "check-comments: the step comments above give no name for their step"
  status=1
fi
# The line counts of all files come from one wc (a process per file took most of the check's time).
while read -r lines file; do
  [ "$file" = total ] && [ ! -f total ] && continue
  if [ "$lines" -gt 700 ] && ! head -n 20 "$file" | grep -q '^// *Sections:'; then
    echo "check-comments: $file has $lines lines and no index of its sections at its top"
    status=1
  fi
done < <(for file in $files; do [ -f "$file" ] && printf '%s\n' "$file"; done | xargs -r wc -l)
[ $status -eq 0 ] && echo "comments: every step named, every long file indexed"
exit $status
