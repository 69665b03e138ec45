#!/usr/bin/env bash
# Installs what is missing, builds in Release what a user runs (the demo, its media and the tools
# quenvail-render and quenvail-shaderc; no tests) and runs the demo from the folder that holds its
# media files. With no display, says so and saves a screenshot of a rendered frame instead
# (quenvail-render, under SDL's offscreen driver).
set -euo pipefail
cd "$(dirname "$0")/.."
# Neither GoogleTest nor Google Benchmark: the preset "release" builds no tests or benchmarks.
bash tools/install-deps.sh --user
cmake --preset release
cmake --build build -j "$(nproc)" --target quenvail-demo quenvail-render quenvail-shaderc
cd build/bin
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): no window; saving a frame to build/bin/screenshot.png instead."
  exec ./quenvail-render --frames 1 --out screenshot.png
fi
exec ./quenvail-demo
