#!/usr/bin/env bash
# The layers' boundaries: every library's own folder is a PRIVATE include directory, so a source
# that includes another layer's internal header fails to compile. What the build cannot see is
# who asks for a folder on purpose: a layer's NAME_internals target belongs to its own tests,
# benchmarks and fuzzers only. This lists any other CMakeLists.txt that links one, and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
found=$(git ls-files '*CMakeLists.txt' | grep -v -E '^(tests|bench|tools/fuzz)/' |
        xargs grep -n -E '\bqv_[a-z0-9_]+_internals\b' || true)
if [ -n "$found" ]; then
  echo "A layer's internal headers are used outside its tests, benchmarks and fuzzers:" >&2
  echo "$found" >&2
  exit 1
fi
echo "Layers: no internal headers used across a boundary."
