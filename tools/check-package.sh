#!/usr/bin/env bash
# The installed package, as an outside program meets it: a fresh clone of the committed tree,
# built as a user builds it (the preset "release", with GoogleTest and Google Benchmark made
# unfindable, so that needing either fails here), installed into a temporary prefix; then the
# example program (examples/triangle) built against that prefix, once through
# find_package(quenvail CONFIG) and once through pkg-config, each run headless for a few frames;
# and the installed demo's frame drawn from the installed media. The README must show the example
# as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=offscreen

# The README shows the example as it is.
for file in examples/triangle/main.cpp examples/triangle/CMakeLists.txt; do
  python3 -c 'import sys; sys.exit(open(sys.argv[1]).read() not in open("README.md").read())' \
    "$file" || { echo "README.md does not show $file as it is." >&2; exit 1; }
done

git clone --quiet . "$work/src"
cmake -S "$work/src" --preset release --no-warn-unused-cli -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
cmake --build "$work/src/build" -j "$(nproc)" >/dev/null
cmake --install "$work/src/build" --prefix "$work/prefix" >/dev/null

cmake -S "$work/src/examples/triangle" -B "$work/triangle" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/triangle" >/dev/null
"$work/triangle/triangle" 3
echo "find_package(quenvail CONFIG): the example built and ran."

# shellcheck disable=SC2046  # the flags are separate words
c++ -std=c++20 "$work/src/examples/triangle/main.cpp" -o "$work/triangle-pc" \
  $(PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" pkg-config --cflags --libs quenvail)
"$work/triangle-pc" 3
echo "pkg-config quenvail: the example built and ran."

(cd "$work/prefix/share/quenvail" && "$work/prefix/bin/quenvail-render" --strict --frames 1 >/dev/null)
echo "The installed demo drew a frame from the installed media."
