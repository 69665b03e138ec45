#!/usr/bin/env bash
# Runs the demo's headless renderer and the raw-OpenGL reference loop side by side, 2000 frames
# each, alternating for PAIRS pairs (default 7), and prints each pair's frame rates and their
# ratio (demo / reference) and the medians.
# Usage: bench/reference/compare.sh [BUILD_DIR] [PAIRS]   (BUILD_DIR defaults to build)
set -euo pipefail
build=${1:-build}
pairs=${2:-7}
cmake --build "$build" -j 6 --target quenvail-render quenvail-reference >/dev/null
cd "$build/bin"
fps() { sed -n 's/.*: \([0-9.]*\) frames per second.*/\1/p' | head -n 1; }
for _ in $(seq "$pairs"); do
  demo=$(./quenvail-render --frames 2000 2>/dev/null | fps || true)
  reference=$(../bench/quenvail-reference --frames 2000 | fps)
  echo "$demo $reference"
done | python3 -c '
import statistics, sys
rows = [tuple(map(float, line.split())) for line in sys.stdin]
for demo, reference in rows:
    print(f"demo {demo:8.1f} fps   reference {reference:8.1f} fps   ratio {demo / reference:.3f}")
print(f"median ratio {statistics.median(d / r for d, r in rows):.3f} "
      f"(median demo {statistics.median(d for d, _ in rows):.1f} fps, "
      f"median reference {statistics.median(r for _, r in rows):.1f} fps)")
'
