#!/usr/bin/env bash
# Runs the demo's headless renderer and the raw-OpenGL reference loop side by side, 2000 frames
# each, alternating for PAIRS pairs (default 7), and prints each pair's frame rates and their
# ratio (demo / reference) and the medians.
#
# Usage: bench/reference/compare.sh [BUILD_DIR] [PAIRS] [--threads LIST] [--programs DIR]
#   BUILD_DIR        defaults to build
#   --threads LIST   llvmpipe's thread counts (LP_NUM_THREADS) to measure, comma-separated;
#                    "default" leaves the driver's own choice (the default list is just that).
#                    The pairs of every count are interleaved, a round of all counts at a time,
#                    and each count gets its own median.
#   --programs DIR   draw with DIR's vertex_shader.cg and pixel_shader.cg instead of the media's
#                    (with the media's image.bmp): the demo compiles them every frame as usual,
#                    the reference loop links the GLSL that quenvail-shaderc makes of them now.
set -euo pipefail
positional=()
threads=default
programs=
while (($#)); do
  case $1 in
    --threads) threads=$2; shift 2 ;;
    --programs) programs=$(cd "$2" && pwd); shift 2 ;;
    *) positional+=("$1"); shift ;;
  esac
done
build=${positional[0]:-build}
pairs=${positional[1]:-7}
cmake --build "$build" -j 6 --target quenvail-render quenvail-reference quenvail-shaderc >/dev/null
cd "$build/bin"

workdir=.
reference_args=()
if [[ -n $programs ]]; then
  workdir=$(mktemp -d)
  trap 'rm -rf "$workdir"' EXIT
  cp "$programs/vertex_shader.cg" "$programs/pixel_shader.cg" image.bmp "$workdir/"
  ./quenvail-shaderc -profile vs_3_0 -reflect "$workdir/vertex_shader.cg" >"$workdir/vertex.glsl"
  ./quenvail-shaderc -profile ps_3_0 -reflect "$workdir/pixel_shader.cg" >"$workdir/pixel.glsl"
  reference_args=(--vertex-glsl "$workdir/vertex.glsl" --pixel-glsl "$workdir/pixel.glsl")
fi

fps() { sed -n 's/.*: \([0-9.]*\) frames per second.*/\1/p' | head -n 1; }
# Runs a command with LP_NUM_THREADS set to $1, or unset for "default".
with_threads() {
  local count=$1
  shift
  if [[ $count == default ]]; then env -u LP_NUM_THREADS "$@"; else LP_NUM_THREADS=$count "$@"; fi
}
IFS=, read -r -a counts <<<"$threads"
for _ in $(seq "$pairs"); do
  for count in "${counts[@]}"; do
    demo=$(with_threads "$count" ./quenvail-render --frames 2000 --dir "$workdir" 2>/dev/null | fps || true)
    reference=$(with_threads "$count" ../bench/quenvail-reference --frames 2000 --dir "$workdir" \
                  "${reference_args[@]}" | fps)
    echo "$count ${demo:-0} $reference"
  done
done | python3 -c '
import statistics, sys
rows = [line.split() for line in sys.stdin]
counts = list(dict.fromkeys(count for count, _, _ in rows))
for count, demo, reference in rows:
    demo, reference = float(demo), float(reference)
    print(f"threads {count:>7}   demo {demo:8.1f} fps   reference {reference:8.1f} fps   "
          f"ratio {demo / reference:.3f}")
for count in counts:
    pairs = [(float(d), float(r)) for c, d, r in rows if c == count]
    print(f"threads {count:>7}   median ratio {statistics.median(d / r for d, r in pairs):.3f} "
          f"(median demo {statistics.median(d for d, _ in pairs):.1f} fps, "
          f"median reference {statistics.median(r for _, r in pairs):.1f} fps, {len(pairs)} pairs)")
'
