#!/usr/bin/env bash
# Fails when a lower layer includes a header of a layer above it.
#
# The layers, from the bottom:
#   host      Host/                                   includes only itself
#   platform  Platform/                               includes itself and host
#   core      Files/Code, Files/Variable, Files/Script includes itself, platform and host
#   above     everything else (the shell Win32/, Files/Runner, rooms, objects, the planner app/, ...)
# A lower layer reaches an upper one only through hooks whose bodies live above
# (Files/Code/ShellHooks.h, Platform/Report.h), never through the upper layer's headers.
set -uo pipefail
cd "$(dirname "$0")/.."

layer_of() { # path -> layer rank (0 host, 1 platform, 2 core, 3 above)
  case "$1" in
    Host/*) echo 0 ;;
    Platform/*) echo 1 ;;
    Files/Code/* | Files/Variable/* | Files/Script/*) echo 2 ;;
    *) echo 3 ;;
  esac
}

status=0
while IFS= read -r file; do
  own=$(layer_of "$file")
  [ "$own" -eq 3 ] && continue
  dir=$(dirname "$file")
  while IFS=: read -r line include; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$include")
    # Quoted includes name a file from the repository root or beside the including file.
    if [ -f "$dir/$target" ]; then
      target=$(realpath -m --relative-to=. "$dir/$target")
    fi
    if [ "$(layer_of "$target")" -gt "$own" ]; then
      echo "$file:$line: includes \"$target\", a layer above it (see scripts/check-layers.sh)"
      status=1
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
done < <(git ls-files --cached --others --exclude-standard -- Host Platform Files/Code Files/Variable Files/Script | grep -E '\.(h|hpp|cpp|inc)$')
[ $status -eq 0 ] && echo "layers: no upward includes"
exit $status
