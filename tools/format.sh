#!/usr/bin/env bash
# Formats the tree's C++ sources in place with clang-format (14, Debian 12's) and .clang-format;
# with --check, changes nothing and fails naming each file that would change. Left out: the
# generated scene model data and the Cg test programs' include folder.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(-i)
[ "${1:-}" = "--check" ] && mode=(--dry-run -Werror)
git ls-files -z '*.cpp' '*.h' ':!:code/scene_model_data.cpp' ':!:tests/cg/programs/**' |
  xargs -0 clang-format "${mode[@]}"
