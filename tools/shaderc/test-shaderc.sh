#!/usr/bin/env bash
# Runs quenvail-shaderc on good and broken programs and checks exit status and output.
# usage: test-shaderc.sh <quenvail-shaderc> <repository root>
set -u
tool=$1
root=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect <status> <pattern> <command...>: the command exits with <status> and its combined
# output matches the extended regular expression <pattern>.
expect() {
  local status=$1 pattern=$2
  shift 2
  local output
  output=$("$@" 2>&1)
  local actual=$?
  if [ "$actual" -ne "$status" ] || ! grep -Eq -- "$pattern" <<<"$output"; then
    echo "FAILED: $* (exit $actual, wanted $status and /$pattern/)"
    echo "$output" | head -20
    failures=$((failures + 1))
  fi
}

cat >"$work/broken.cg" <<'CG'
float4 main() : COLOR {
  return float4(1, 2, 3, 4) }
CG
cat >"$work/options.cg" <<'CG'
float4 shade() : COLOR {
#ifdef RED
  return float4(RED, 0, 0, 1);
#else
  return missingColour;
#endif
}
CG

mkdir -p "$work/lib"
echo 'float4 tint = float4(1, 0, 0, 1);' >"$work/lib/tint.h"
printf '#include "lib/tint.h"\nfloat4 main() : COLOR { return tint; }\n' >"$work/includes.cg"
printf '#include "lib"\n' >"$work/directory.cg"

expect 0 '#version 330 core' "$tool" -profile vs_3_0 "$root/media/vertex_shader.cg"
expect 0 'worldViewProj +float4x4 +uniform +in +- +c0-c3 +yes' \
  "$tool" -profile vs_3_0 -reflect "$root/media/vertex_shader.cg"
expect 0 'testTexture +sampler2D +uniform +in +- +s0 +yes' \
  "$tool" -profile ps_3_0 -reflect -o "$work/pixel.glsl" "$root/media/pixel_shader.cg"
if ! head -1 "$work/pixel.glsl" | grep -q '#version 330 core'; then
  echo "FAILED: -o did not write the GLSL"
  failures=$((failures + 1))
fi
expect 1 'broken\.cg\(2,29\) : error: expected .;. after return statement' "$tool" -profile ps_3_0 "$work/broken.cg"
expect 0 'qv_oC0' "$tool" -profile ps_3_0 -entry shade -DRED=0.5 "$work/options.cg"
expect 1 "options\.cg\(5,10\) : error: undefined variable 'missingColour'" \
  "$tool" -profile ps_3_0 -entry shade "$work/options.cg"
expect 1 "'main' not found" "$tool" -profile ps_3_0 -DRED "$work/options.cg"
expect 0 'tint +float4 +uniform +in +- +c0 +yes' "$tool" -profile ps_3_0 -reflect "$work/includes.cg"
expect 1 "directory\.cg\(1,10\) : error: cannot open include file 'lib'" \
  "$tool" -profile ps_3_0 "$work/directory.cg"
expect 2 'no -profile given' "$tool" "$work/options.cg"
expect 2 "unknown profile 'vs_2_0'" "$tool" -profile vs_2_0 "$work/options.cg"
expect 1 "cannot read" "$tool" -profile vs_3_0 "$work/absent.cg"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
