#!/usr/bin/env bash
# Measures the main thread's cost per frame of the demo's headless renderer (quenvail-render)
# against the raw-OpenGL reference loop (quenvail-reference), in instructions, which do not move
# from run to run as frame rates do on a shared machine. For the shipped programs and for the
# bench/realworld pair it prints, per frame of the main thread:
#   Ir      instructions (callgrind --separate-threads=yes; thread 1 is the main thread)
#   GL      calls into OpenGL (callgrind's count of calls from the program into Mesa's entry points)
#   malloc  calls to malloc (callgrind's call counts; operator new goes through it), less those
#           of llvmpipe's shader compiler (libLLVM): it compiles at start-up, but how often it
#           allocates there differs from run to run (by up to ~170 calls), which does not cancel
#           and moved the figure by up to 0.85 a frame
#   sys     system calls (strace -f; the lines of the main thread's id)
# and the ratio of Ir demo / reference. Each figure is (count at 260 frames - count at 60
# frames) / 200, so start-up and shut-down cancel. Both programs run at --size 160x120 (the main
# thread's work hardly depends on the size), with LP_NUM_THREADS=2 and
# MESA_SHADER_CACHE_DISABLE=true.
#
# Usage: bench/reference/main_thread.sh [BUILD_DIR]   (BUILD_DIR defaults to build; the targets
#   are built when missing). Needs valgrind, strace and python3. Takes a few minutes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
if [[ ! -x $build/bin/quenvail-render || ! -x $build/bench/quenvail-reference ||
      ! -x $build/bin/quenvail-shaderc ]]; then
  cmake --build "$build" -j 6 --target quenvail-render quenvail-reference quenvail-shaderc \
    >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LP_NUM_THREADS=2 MESA_SHADER_CACHE_DISABLE=true SDL_VIDEODRIVER=offscreen
size=160x120

# The media folder of each program set: shipped (the build's media) and real-world (its Cg pair
# with the media's image, and the GLSL quenvail-shaderc makes of it for the reference loop).
mkdir -p "$work/shipped" "$work/realworld"
cp "$build/bin/vertex_shader.cg" "$build/bin/pixel_shader.cg" "$build/bin/image.bmp" \
   "$work/shipped/"
cp "$here/../realworld/vertex_shader.cg" "$here/../realworld/pixel_shader.cg" \
   "$build/bin/image.bmp" "$work/realworld/"
"$build/bin/quenvail-shaderc" -profile vs_3_0 -reflect "$work/realworld/vertex_shader.cg" \
  >"$work/realworld/vertex.glsl"
"$build/bin/quenvail-shaderc" -profile ps_3_0 -reflect "$work/realworld/pixel_shader.cg" \
  >"$work/realworld/pixel.glsl"

# The command line of program $1 (demo or reference) on set $2 for $3 frames.
command_of() {
  local program=$1 set=$2 frames=$3
  if [[ $program == demo ]]; then
    echo "$build/bin/quenvail-render --frames $frames --size $size --dir $work/$set"
  else
    local glsl=
    [[ $set == realworld ]] &&
      glsl="--vertex-glsl $work/$set/vertex.glsl --pixel-glsl $work/$set/pixel.glsl"
    echo "$build/bench/quenvail-reference --frames $frames --size $size --dir $work/$set $glsl"
  fi
}

# Prints "Ir GL malloc" of the main thread from callgrind file $1 of executable $2. A GL call is
# a call from the executable into code that callgrind finds in no object file: Mesa's GL entry
# points are dispatch stubs it makes at run time, so every GL call the program makes lands there.
# LLVM's calls to malloc and to operator new (one malloc each) are left out.
callgrind_counts() {
  python3 - "$1" "$2" <<'EOF'
import re, sys
functions, objects = {}, {}
# Callgrind compresses names: "(id) name" the first time, "(id)" after.
def name_of(value, table):
    match = re.match(r"\((\d+)\)(?: (.*))?", value)
    if not match: return value
    if match.group(2) is not None: table[match.group(1)] = match.group(2)
    return table.get(match.group(1), "")
ir = gl = mallocs = 0
caller_object = callee_object = callee = None
for line in open(sys.argv[1], errors="replace"):
    if line.startswith("summary:"): ir = int(line.split()[1])
    key, _, value = line.rstrip("\n").partition("=")
    if key == "ob": caller_object = callee_object = name_of(value, objects)
    elif key == "cob": callee_object = name_of(value, objects)
    elif key == "fn": name_of(value, functions); callee_object = caller_object
    elif key == "cfn": callee = name_of(value, functions)
    elif key == "calls":
        count = int(value.split()[0])
        if callee == "malloc": mallocs += count
        elif caller_object == sys.argv[2] and callee_object == "???": gl += count
        if "/libLLVM" in caller_object and (callee == "malloc" or callee.startswith("operator new")):
            mallocs -= count
        callee_object = caller_object
print(ir, gl, mallocs)
EOF
}

# Prints the number of system calls of the main thread from an strace -f file.
syscall_count() {
  python3 - "$1" <<'EOF'
import sys
lines = [line.split(None, 1) for line in open(sys.argv[1], errors="replace")]
main = lines[0][0]
# A call interrupted by another thread's line shows as "<unfinished ...>" and "<... resumed>".
print(sum(1 for pid, rest in lines if pid == main and not rest.startswith("<...")
          and not rest.startswith("+++") and not rest.startswith("---")))
EOF
}

# Prints "Ir GL malloc sys" per frame of program $1 on set $2.
per_frame() {
  local program=$1 set=$2 frames
  local -a at
  for frames in 60 260; do
    local out=$work/$program-$set-$frames
    # shellcheck disable=SC2046
    valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$out.cg" \
      $(command_of "$program" "$set" "$frames") >/dev/null 2>&1
    # shellcheck disable=SC2046
    strace -f -qq -o "$out.strace" $(command_of "$program" "$set" "$frames") >/dev/null 2>&1
    local executable
    executable=$(command_of "$program" "$set" 1 | cut -d" " -f1)
    at+=("$(callgrind_counts "$out.cg-01" "$executable") $(syscall_count "$out.strace")")
  done
  python3 -c '
import sys
low, high = (list(map(int, s.split())) for s in sys.argv[1:3])
print(" ".join(f"{(h - l) / 200:.1f}" for l, h in zip(low, high)))' "${at[0]}" "${at[1]}"
}

printf '%-10s %-9s %12s %8s %8s %8s\n' set program "Ir/frame" "GL" malloc sys
for set in shipped realworld; do
  demo=$(per_frame demo $set)
  reference=$(per_frame reference $set)
  printf '%-10s %-9s %12s %8s %8s %8s\n' $set demo $demo
  printf '%-10s %-9s %12s %8s %8s %8s\n' $set reference $reference
  python3 -c 'import sys; demo, reference = map(float, sys.argv[2:])
print(f"{sys.argv[1]:<10} ratio     {demo / reference:12.3f}")' \
    $set "${demo%% *}" "${reference%% *}"
done
