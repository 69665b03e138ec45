#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12 (as root, or through sudo).
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libpng-dev libepoxy-dev
  libgl1-mesa-dri libegl-mesa0 libegl1
  xvfb xauth x11-utils libx11-dev openbox
  libgtest-dev libgmock-dev libbenchmark-dev
  glslang-tools python3
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
