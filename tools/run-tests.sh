#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs the whole suite
# headless (SDL's offscreen driver; tests that need an X server start their own Xvfb). It builds in
# build-tests, so the demo's build (build, from run-demo.sh) keeps its own flags.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
# The preset "tests" (CMakePresets.json): Release, warnings as errors, and the standard library
# checks its own preconditions too (bounds of arrays and vectors).
cmake --preset tests
cmake --build --preset tests -j "$(nproc)"
ctest --preset tests -j "$(nproc)"
