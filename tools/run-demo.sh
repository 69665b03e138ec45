#!/usr/bin/env bash
# Installs what is missing, builds in Release what a user runs (the demo, its media and the tools
# quenvail-render and quenvail-shaderc; no tests) and runs the demo in the user's working folder
# live/: made from media/ on the first run (a file missing there is copied again), ignored by git
# and never overwritten, so edits to its shaders survive a pull and any build. With no display,
# says so and saves a screenshot of a frame drawn from live/ instead (quenvail-render, under
# SDL's offscreen driver).
set -euo pipefail
cd "$(dirname "$0")/.."
# Neither GoogleTest nor Google Benchmark: the preset "release" builds no tests or benchmarks.
bash tools/install-deps.sh --user
cmake --preset release
cmake --build build -j "$(nproc)" --target quenvail-demo quenvail-render quenvail-shaderc
mkdir -p live
for file in vertex_shader.cg pixel_shader.cg image.bmp; do
  [ -e "live/$file" ] || cp "media/$file" "live/$file"
done
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): no window; saving a frame to build/screenshot.png instead."
  exec build/bin/quenvail-render --dir live --frames 1 --out build/screenshot.png
fi
cd live
exec ../build/bin/quenvail-demo
