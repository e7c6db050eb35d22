#!/usr/bin/env bash
# cmake --install into a fresh prefix, as the README tells a user: the program runs from there with
# its data file and extension, and the desktop entry and the icons are where desktops look.
# Usage: install.sh BUILD_DIR
set -u
build=$(cd "$1" && pwd)
[ -x "$build/Tidewell" ] || { echo "skipped: needs Tidewell"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
status=0
fail() { echo "FAIL: $*"; status=1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
for file in bin/Tidewell lib/tidewell/Tidewell lib/tidewell/data.win lib/tidewell/shellnudge_ext.so \
  share/applications/Tidewell.desktop; do
  [ -e "$prefix/$file" ] || fail "$file was not installed"
done

# Each icon is a PNG of its size (the width and height of the IHDR chunk, bytes 16 to 23).
for size in 48 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/Tidewell.png
  head=$(od -A n -t x1 -N 24 "$icon" 2>/dev/null | tr -d ' \n')
  printf -v want '%08x%08x' "$size" "$size"
  [ "${head:0:16}" = "89504e470d0a1a0a" ] && [ "${head:32:16}" = "$want" ] || fail "$icon is not a $size px PNG"
done

entry=$prefix/share/applications/Tidewell.desktop
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "the desktop entry does not validate"
else
  fail "desktop-file-validate is missing (bash scripts/install-packages.sh tests)"
fi
grep -qx "Exec=$prefix/bin/Tidewell" "$entry" || fail "the entry does not start the installed program"
grep -qx "Icon=Tidewell" "$entry" || fail "the entry does not name the icon"

# The installed command finds the data file and the extension beside the program.
(cd "$work" && XDG_DATA_HOME=$work/data SDL_AUDIODRIVER=dummy TIDEWELL_SERVER=http://127.0.0.1:9 \
  "$prefix/bin/Tidewell" -headless >"$work/run.log" 2>&1) || fail "the installed program failed"
grep -q "^Reading File $prefix/lib/tidewell/data.win took" "$work/run.log" &&
  grep -q "^Entering main loop.$" "$work/run.log" || fail "the data file was not read"
grep -q "LoadLibraryW(" "$work/run.log" && fail "the extension was not loaded"
[ "$status" -eq 0 ] || cat "$work/run.log"
exit $status
