#!/usr/bin/env bash
# Fails when a lower layer includes a header of a layer above it, or when a test folder includes
# another test folder's files.
#
# The layers, from the bottom:
#   host      Host/                                   includes only itself
#   platform  Platform/                               includes itself and host
#   core      Files/Code, Files/Variable, Files/Script includes itself, platform and host
#   audio     ZDAL/ (the audio engine)                includes itself, platform and host; only the
#                                                     layer above it includes it
#   above     everything else (the shell Win32/, Files/Runner, rooms, objects, the planner app/, ...)
#   planner   app/ includes only itself and its facade app/rt/, which alone includes the runner
# A lower layer reaches an upper one only through hooks whose bodies live above
# (Files/Code/ShellHooks.h, Platform/Report.h), never through the upper layer's headers.
set -uo pipefail
cd "$(dirname "$0")/.."

# Both set a variable instead of printing, so that the thousands of include lines cost no
# subshell each.
layer_of() { # path -> rank: layer rank (0 host, 1 platform, 2 core or audio, 3 above)
  case "$1" in
    Host/*) rank=0 ;;
    Platform/*) rank=1 ;;
    Files/Code/* | Files/Variable/* | Files/Script/* | ZDAL/*) rank=2 ;;
    *) rank=3 ;;
  esac
}
# The core and the audio engine share a rank but are side by side: neither includes the other.
sibling_of() { # path -> sibling: the layer's name within its rank
  case "$1" in
    ZDAL/*) sibling=audio ;;
    Files/Code/* | Files/Variable/* | Files/Script/*) sibling=core ;;
    *) sibling=other ;;
  esac
}
# The quoted name of an include line -> name.
include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)"'
included() { [[ $1 =~ $include_re ]] && name=${BASH_REMATCH[1]}; }

status=0
while IFS= read -r file; do
  layer_of "$file"; own=$rank
  [ "$own" -eq 3 ] && continue
  sibling_of "$file"; own_sibling=$sibling
  dir=${file%/*}
  while IFS=: read -r line include; do
    included "$include"; target=$name
    # Quoted includes name a file from the repository root or beside the including file.
    if [ -f "$dir/$target" ]; then
      target=$(realpath -m --relative-to=. "$dir/$target")
    fi
    layer_of "$target"; sibling_of "$target"
    if [ "$rank" -gt "$own" ]; then
      echo "$file:$line: includes \"$target\", a layer above it (see scripts/check-layers.sh)"
      status=1
    elif [ "$own" -eq 2 ] && [ "$rank" -eq 2 ] && [ "$sibling" != "$own_sibling" ]; then
      echo "$file:$line: includes \"$target\", a layer beside it (see scripts/check-layers.sh)"
      status=1
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
done < <(git ls-files --cached --others --exclude-standard -- Host Platform Files/Code Files/Variable Files/Script ZDAL | grep -E '\.(h|hpp|cpp|inc)$')

# Test folders share fixtures and doubles only through tests/support: no test folder includes
# another one's files.
while IFS= read -r file; do
  area=${file#tests/}; area=${area%%/*}
  [ "$area" = support ] && continue
  while IFS=: read -r line include; do
    included "$include"
    # A relative name is resolved from the including file's folder; any other one is read from
    # the tests folder, which is on every test program's include path.
    case "$name" in
      ./* | ../*) name=$(realpath -m --relative-to=tests "tests/$area/$name") ;;
    esac
    other=${name%%/*}
    [ "$other" = "$name" ] && continue
    if [ "$other" != "$area" ] && [ "$other" != support ] && [ -d "tests/$other" ]; then
      echo "$file:$line: includes \"$name\" of the test folder $other (share it through tests/support)"
      status=1
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
done < <(git ls-files --cached --others --exclude-standard -- 'tests/*/*' | grep -E '\.(h|hpp|cpp|inc)$')
# The planner reaches the runner only through its facade, app/rt/: no other planner file includes
# a header from outside app/.
while IFS= read -r file; do
  dir=${file%/*}
  while IFS=: read -r line include; do
    included "$include"; target=$name
    if [ -f "$dir/$target" ]; then
      target=$(realpath -m --relative-to=. "$dir/$target")
    fi
    case "$target" in
      app/*) ;;
      *) echo "$file:$line: includes \"$target\" of the runner (reach it through app/rt/qf.h)"; status=1 ;;
    esac
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
done < <(git ls-files --cached --others --exclude-standard -- app | grep -vE '^app/rt/' | grep -E '\.(h|hpp|cpp|inc)$')
[ $status -eq 0 ] && echo "layers: no upward includes; the planner only through app/rt; test folders share only through tests/support"
exit $status
