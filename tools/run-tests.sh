#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs the whole suite
# headless (SDL's offscreen driver; tests that need an X server start their own Xvfb). It builds in
# build-tests, so the demo's build (build, from run-demo.sh) keeps its own flags.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
# The standard library checks its own preconditions too (bounds of arrays and vectors).
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=Release -DQV_WERROR=ON -DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS
cmake --build build-tests -j "$(nproc)"
cd build-tests
ctest --output-on-failure -j "$(nproc)"
