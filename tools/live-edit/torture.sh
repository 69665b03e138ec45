#!/usr/bin/env bash
# Live-edit torture: quenvail-render draws FRAMES frames (100000 by default) while a writer
# rewrites both shader files thousands of times (atomically and in place; good, broken and
# half-written; deleted and created again). Passes when the renderer exits 0 with no sanitizer
# report, its last frame shows the model over the background, and the error lines it printed
# are no more than the distinct failing texts the writer put where the renderer could read them,
# nor more than the failures the writer left in place long enough to be stable: two per pause
# after a broken save (one per file), and one per file still failing when the run ends.
# Usage: bash tools/live-edit/torture.sh [BUILD_DIR] [FRAMES] [SEED]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
frames=${2:-100000}
seed=${3:-1}
render="$build/bin/quenvail-render"
[ -x "$render" ] || { echo "torture.sh: no $render; build first" >&2; exit 2; }

work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"' EXIT
cp "$build/bin/vertex_shader.cg" "$build/bin/pixel_shader.cg" "$build/bin/image.bmp" "$work/"

start=$(date +%s.%N)
"$render" --frames "$frames" --dir "$work" --out "$work/last.png" > "$work/out" 2> "$work/err" &
render_pid=$!
python3 "$here/writer.py" "$work" "$render_pid" "$seed" > "$work/writer.json" &
writer_pid=$!
status=0
wait "$render_pid" || status=$?
wait "$writer_pid"
elapsed=$(echo "$(date +%s.%N) - $start" | bc -l)

python3 - "$work" "$status" "$elapsed" << 'PY'
import json, re, sys, zlib, struct
work, status, elapsed = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
err = open(work + "/err", errors="replace").read()
writer = json.load(open(work + "/writer.json"))
errors = [l for l in err.splitlines()
          if re.match(r"(vertex|pixel)_shader\.cg(\(\d+(,\d+)?\))? : error", l)]
again = [l for l in err.splitlines() if l.endswith(": compiled again")]
checks = [l for l in err.splitlines() if l.startswith("Assertion failed")]
crashed = status != 0 or "Sanitizer" in err or "runtime error" in err

def pixels(path):  # an 8-bit RGB or RGBA PNG, as (width, height, rows of (r, g, b))
    data = open(path, "rb").read()
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            channels = {2: 3, 6: 4}[colour]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * channels, [], bytearray(width * channels)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            p = a + b - c
            pred = [0, a, b, (a + b) // 2,
                    a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c)
                    else b if abs(p - b) <= abs(p - c) else c][f]
            line[i] = (line[i] + pred) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return width, height, rows

w, h, rows = pixels(work + "/last.png")
teal = (0x00, 0x4C, 0x4C)
corners = all(rows[y][x] == teal for x, y in [(0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)])
model = sum(1 for row in rows for p in row if p != teal)
print("frames: %s in %.0f s; writer: %d saves %s, %d broken texts held" %
      (open(work + "/out").read().split(" frames")[0], elapsed, writer["total"],
       json.dumps(writer["saves"]), writer["broken held"]))
print("renderer exit status %d%s" % (status, ", sanitizer report" if crashed and status == 0 else ""))
print("error lines printed: %d; distinct failing texts written: %d; 'compiled again' lines: %d; "
      "assertion reports: %d" % (len(errors), writer["distinct failing texts"], len(again),
                                 len(checks)))
print("last frame: corners background %s, %d model pixels" % (corners, model))
stable = 2 * writer["broken held"] + 2
print("failures left in place long enough to be listed: at most %d" % stable)
ok = (not crashed and corners and model > 1000 and len(errors) <= writer["distinct failing texts"]
      and len(errors) <= stable)
print("PASS" if ok else "FAIL")
sys.exit(0 if ok else 1)
PY
