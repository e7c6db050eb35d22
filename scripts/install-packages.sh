#!/usr/bin/env bash
# Installs the Debian packages of one set; does nothing when all are there.
#   planner  what building and running the planner and its local test server needs
#   tests    the rest of what the tests, the sanitizer build and the benchmarks need
#   all      both (the default)
set -euo pipefail
planner=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 xvfb
  libjson-c-dev zlib1g-dev libpng-dev libjpeg-dev libgif-dev libbz2-dev libzip-dev
  libcurl4-openssl-dev libcpp-httplib-dev libssl-dev libsqlite3-dev
  libfreetype-dev fonts-dejavu-core libbox2d-dev libogg-dev libvorbis-dev libimgui-dev libstb-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev
)
tests=(
  ccache libgtest-dev libgmock-dev googletest libbenchmark-dev lua5.4
  clang libclang-rt-14-dev lld zip unzip luajit love libmimalloc-dev desktop-file-utils libx11-dev
  stress-ng python3-websockets openssl python3-icalendar vorbis-tools libopenal-dev zenity xdotool ffmpeg
)
case "${1:-all}" in
  planner) packages=("${planner[@]}") ;;
  tests) packages=("${tests[@]}") ;;
  all) packages=("${planner[@]}" "${tests[@]}") ;;
  *) echo "usage: $0 [planner|tests|all]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
