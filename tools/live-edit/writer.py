#!/usr/bin/env python3
"""The live-edit torture's writer: rewrites both shader files in a folder, every way an editor
or a user does, until the given process ends; then prints what it wrote as JSON.

writer.py FOLDER PID [SEED]

Each step picks a file and one of: an atomic save (temporary file renamed over it) of a good or a
broken text; an in-place save (truncated, then written in two parts with a pause, so a reader
can see it empty or half-written) of a good or a broken text; deleting the file and creating it
again a moment later. Good texts come from a pool of three per file (comments apart the same
program, so the caches serve them); every broken text is a new one (one error, and the number
of its save), so each failure the renderer may list is a distinct failing text. The failing
texts a reader can see are counted: every broken text, the half of every text saved in place,
the empty file and the missing file. Now and then the writer stops for a while after a broken
save ("held"), so that whatever failing text either file holds then is stable and listed.
"""
import json
import os
import random
import sys
import time

folder, pid = sys.argv[1], int(sys.argv[2])
rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
names = ["vertex_shader.cg", "pixel_shader.cg"]
good, broken = {}, {}
for name in names:
    with open(os.path.join(folder, name)) as f:
        text = f.read()
    # Comments only: the same program, so the caches serve them after their first compile.
    good[name] = [text, text + "\n// saved again\n", "// edited\n" + text]
    broken[name] = text

failing = {name: set() for name in names}  # texts a reader could see that do not compile
counts = {}
holds = 0


def alive():
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False


def atomic(path, text):
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write(text)
    os.replace(tmp, path)


def in_place(name, path, text):
    half = len(text) // 2
    with open(path, "w") as f:
        f.write(text[:half])
        f.flush()
        time.sleep(rng.uniform(0, 0.002))
        f.write(text[half:])
    failing[name].update(["", text[:half]])


def recreate(name, path, text):
    os.remove(path)
    time.sleep(rng.uniform(0, 0.002))
    failing[name].add(None)  # the missing file
    in_place(name, path, text)


while alive():
    name = rng.choice(names)
    path = os.path.join(folder, name)
    r = rng.random()
    is_broken = r < 0.3
    if is_broken:
        saves = sum(counts.values())
        text = broken[name] + "\nfloat4 broken() { return undefined%d; }\n" % saves
        failing[name].add(text)
    else:
        text = rng.choice(good[name])
    if r < 0.15 or 0.3 <= r < 0.65:
        kind = "atomic"
        atomic(path, text)
    elif r < 0.9:
        kind = "in place"
        in_place(name, path, text)
    else:
        kind = "delete and recreate"
        recreate(name, path, text)
    counts[kind] = counts.get(kind, 0) + 1
    if is_broken and rng.random() < 0.002:
        holds += 1
        time.sleep(0.3)  # long enough to be stable: listed once
    time.sleep(rng.uniform(0, 0.003))

print(json.dumps({"saves": counts, "total": sum(counts.values()), "broken held": holds,
                  "distinct failing texts": sum(len(s) for s in failing.values())}))
