#!/usr/bin/env bash
# Peak resident memory of quenvail-render over N frames, for three ways the shader files change:
#   unchanged   the shipped files, never touched
#   new-text    a writer gives pixel_shader.cg a new text (new GLSL) about every frame
#   alternate   a writer puts a broken and the good pixel_shader.cg in place in turn
# Usage: bash bench/memory/measure.sh [BUILD_DIR] [FRAME_COUNTS...]   (default: build 1000 10000 100000)
# llvmpipe keeps memory for every distinct program a GL context has drawn with, objects deleted
# or not, until the context goes; the device therefore moves to a fresh context sharing its
# objects after every 256 new programs (gl/renderer.cpp), and new-text stays level past its
# caches. A case takes as long as its frames: new-text compiles in the driver every frame, about
# a hundred frames per second. Mesa's on-disk shader cache remembers texts from earlier runs
# (the writer numbers its texts from 1 each time), so a repeated run compiles faster.
# CASES="unchanged alternate" picks cases (all three by default; the comparison needs unchanged).
# Prints one line per case and frame count: the peak resident set in MB and the frames drawn per
# second, and at the end how far each changing case is above the unchanged one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
shift || true
counts=("${@:-1000 10000 100000}")
read -r -a counts <<< "${counts[*]}"
render="$build/bin/quenvail-render"
[ -x "$render" ] || { echo "measure.sh: no $render; build first" >&2; exit 2; }
command -v /usr/bin/time > /dev/null || { echo "measure.sh: needs GNU time (/usr/bin/time)" >&2; exit 2; }

work=$(mktemp -d)
writer_pid=
cleanup() { [ -n "$writer_pid" ] && kill "$writer_pid" 2> /dev/null; rm -rf "$work"; }
trap cleanup EXIT

declare -A peak
for frames in "${counts[@]}"; do
  for case in ${CASES:-unchanged new-text alternate}; do
    dir="$work/$case"
    rm -rf "$dir" && mkdir -p "$dir"
    cp "$build/bin/vertex_shader.cg" "$build/bin/pixel_shader.cg" "$build/bin/image.bmp" "$dir/"
    writer_pid=
    case $case in
      new-text) python3 "$here/writer.py" new "$dir/pixel_shader.cg" & writer_pid=$! ;;
      alternate) python3 "$here/writer.py" alternate "$dir/pixel_shader.cg" & writer_pid=$! ;;
    esac
    /usr/bin/time -f "%M" -o "$work/rss" "$render" --frames "$frames" --dir "$dir" \
      --out "$work/frame.png" > "$work/out" 2> "$work/err"
    [ -n "$writer_pid" ] && { kill "$writer_pid"; wait "$writer_pid" 2> /dev/null || true; }
    writer_pid=
    kb=$(tail -1 "$work/rss")
    fps=$(sed -n 's/.*: \([0-9.]*\) frames per second.*/\1/p' "$work/out")
    peak[$case,$frames]=$kb
    printf '%-10s %7d frames: %7.1f MB peak resident, %s frames/s, %d lines on stderr\n' \
      "$case" "$frames" "$(echo "$kb / 1024" | bc -l)" "$fps" "$(wc -l < "$work/err")"
  done
done
for frames in "${counts[@]}"; do
  base=${peak[unchanged,$frames]:-}
  [ -n "$base" ] || continue
  for case in new-text alternate; do
    [ -n "${peak[$case,$frames]:-}" ] || continue
    printf '%7d frames: %s %+.1f MB over unchanged\n' "$frames" "$case" \
      "$(echo "(${peak[$case,$frames]} - $base) / 1024" | bc -l)"
  done
done
