#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12 (as root, or through sudo);
# with --user, only what the user build needs (tools/run-demo.sh: no tests, no benchmarks).
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libpng-dev libepoxy-dev libx11-dev
  libgl1-mesa-dri libegl-mesa0 libegl1
)
if [ "${1:-}" != "--user" ]; then
  # The tests (an X server, a window manager, the GLSL validator, Python for the fuzz seeds'
  # check), the benchmarks, CI's clang build and fuzzers, and the formatter (tools/format.sh).
  packages+=(
    xvfb xauth x11-utils openbox glslang-tools python3
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-format
  )
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
