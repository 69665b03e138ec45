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

# Raw OpenGL stays in the Direct3D 9 runtime's GL half: no source outside platform/d3d9/gl
# includes <epoxy/...>, not even through a header of the tree. The include graph is read from the
# tree's own sources (tracked and new ones), without a build: a quoted include is looked up beside
# its includer first; any include is then the tree's file whose path ends in it (of several, the
# one nearest the includer, as each layer's own folder is its include directory); what the tree
# does not hold is a system header. Outside the GL half, these may reach the GL header, each for
# its reason (an allowance that no longer reaches it fails too, so none outlives its need):
allowed=(
  # The raw-OpenGL bound the demo's frame is measured against.
  'bench/reference/'
  # The GL half's own tests: they ask the driver what the device left there (errors, names,
  # mappings, clip control).
  'tests/d3d9/gl/'
)
python3 - "${allowed[@]}" <<'EOF'
import collections, os, re, subprocess, sys

allowed = sys.argv[1:]
files = subprocess.run(['git', 'ls-files', '--cached', '--others', '--exclude-standard', '-z'],
                       capture_output=True, text=True, check=True).stdout.split('\0')
sources = sorted(f for f in files
                 if re.search(r'\.(h|hh|hpp|c|cc|cpp|inl)$', f) and os.path.isfile(f))
by_name = collections.defaultdict(list)
for f in sources:
    parts = f.split('/')
    for i in range(len(parts)):
        by_name['/'.join(parts[i:])].append(f)

include = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
def common(a, b):
    n = 0
    for x, y in zip(a.split('/'), b.split('/')):
        if x != y: break
        n += 1
    return n
def resolve(includer, quote, name):
    if quote == '"':
        beside = os.path.normpath(os.path.join(os.path.dirname(includer), name))
        if beside in by_name.get(os.path.basename(name), []): return beside
    found = by_name.get(os.path.normpath(name), [])
    return max(found, key=lambda f: (common(f, includer), f)) if found else None

edges = {}
for f in sources:
    with open(f, encoding='utf-8', errors='replace') as text:
        edges[f] = [(q, n, resolve(f, q, n)) for q, n in include.findall(text.read())]

# The chain by which each source reaches the GL header, breadth first: the shortest.
chain = {}
for f in sources:
    seen, queue = {f}, collections.deque([(f, [f])])
    while queue and f not in chain:
        at, path = queue.popleft()
        for quote, name, target in edges[at]:
            if target is None and name.startswith('epoxy/'):
                chain[f] = path + ['<' + name + '>']
                break
            if target and target not in seen:
                seen.add(target)
                queue.append((target, path + [target]))

def is_allowed(f):
    return f.startswith('platform/d3d9/gl/') or any(f.startswith(a) for a in allowed)
failed = False
for f in sources:
    if f in chain and not is_allowed(f):
        if not failed:
            print('The GL header reaches sources outside platform/d3d9/gl:', file=sys.stderr)
        failed = True
        print('  ' + ' -> '.join(chain[f]), file=sys.stderr)
for a in allowed:
    if not any(f.startswith(a) and f in chain for f in sources):
        print('An allowance in tools/check-layers.sh is no longer needed (nothing under it reaches '
              'the GL header): remove ' + a, file=sys.stderr)
        failed = True
if failed: sys.exit(1)
print('Layers: the GL header is included only in platform/d3d9/gl and where allowed.')
EOF
