#!/usr/bin/env python3
"""Rewrites a shader file until killed, for the memory script (measure.sh).

writer.py MODE FILE [PAUSE_SECONDS]
  new        a new text each time, changing the generated GLSL (a new constant)
  alternate  a broken text, then the good one, in turn
Each text is written to FILE.tmp and renamed over FILE, so a reader never sees half of it.
"""
import os
import sys
import time

mode, path = sys.argv[1], sys.argv[2]
pause = float(sys.argv[3]) if len(sys.argv) > 3 else 0.0005
with open(path) as f:
    good = f.read()
broken = good + "\nfloat4 broken() { return notDeclared; }\n"
marker = "return float4(saturate(shade), 1.0);"
if mode == "new" and marker not in good:
    sys.exit("writer.py: %s has no line '%s' to vary" % (path, marker))

i = 0
while True:
    i += 1
    if mode == "new":
        # A constant of its own in every text: the program, its GLSL and its driver object differ.
        text = good.replace(marker, "return float4(saturate(shade) * %d.0 / %d.0, 1.0);" % (i, i + 1))
    else:
        text = broken if i % 2 else good
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write(text)
    os.replace(tmp, path)
    time.sleep(pause)
