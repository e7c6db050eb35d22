#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are there.
set -euo pipefail
packages=(
  build-essential cmake ninja-build ccache pkg-config
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 xvfb
  libgtest-dev libgmock-dev googletest libbenchmark-dev lua5.4
  libjson-c-dev clang libclang-rt-14-dev lld
  zlib1g-dev libpng-dev libjpeg-dev libgif-dev libbz2-dev libzip-dev zip unzip
  libcurl4-openssl-dev libcpp-httplib-dev libssl-dev libsqlite3-dev
  libfreetype-dev fonts-dejavu-core luajit love libmimalloc-dev python3-websockets openssl
)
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
