#!/usr/bin/env python3
"""Live-edit torture: saves the two shader files thousands of times, every way an editor does,
while the demo (in a window under Xvfb) or quenvail-render (headless) draws from them, and checks
what a person would see.

torture.py demo|render [--build DIR] [--saves N] [--seed S]

Ways of saving (each at least N times, 1000 by default):
  one-write  truncate, then the whole text in one write (as `cp` and Python's open('w') do)
  chunks     truncate, then the text in eight writes a few milliseconds apart
  rename     a new file renamed over the old one (atomic)
  recreate   the file deleted, then created again a few milliseconds later
Each save is one step of a cycle on one file (vertex and pixel in turn): a good text over a good
one, a broken text over that good one, a good text over the broken one. Every text is new: a
good one draws a colour of its own (the vertex program's number in red, the pixel program's in
green and blue), a broken one fails with an error naming its own number.

The writer waits for events, never for a fixed time: after a broken save, until the text is
listed (or 5 s pass: a failure); after a good save over a broken one, until "compiled again";
in the demo after every good save, until its window shows the text's colour (or 5 s pass).
Passes when: no error line is printed but the listings of broken texts; each broken text is
listed exactly once; every check report ("Assertion failed") follows the listing of the broken
vertex text that causes it; every good text shows (in the demo, measured on the window); the
target ran to the end.
"""
import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CAPTION = "Quenvail CG Demo...."
KINDS = ["one-write", "chunks", "rename", "recreate"]
FILES = ["vertex_shader.cg", "pixel_shader.cg"]
WAIT = 5.0  # seconds an awaited event may take before it counts as missing

VERTEX_COLOUR_LINE = "    oColor = float4(color.rgb * (0.25 + 0.75 * diffuse), specular);"
PIXEL_RETURN_LINE = "    return float4(saturate(shade), 1.0);"


def media(name):
    with open(os.path.join(ROOT, "media", name)) as f:
        return f.read()


VERTEX, PIXEL = media("vertex_shader.cg"), media("pixel_shader.cg")
assert VERTEX_COLOUR_LINE in VERTEX and PIXEL_RETURN_LINE in PIXEL


def good_text(name, number):
    """The media program drawing its number as a colour of its own."""
    if name == "vertex_shader.cg":
        return VERTEX.replace(VERTEX_COLOUR_LINE,
                              "    oColor = float4(%d.0 / 255.0, 0, 0, 0);" % (number % 255 + 1))
    return PIXEL.replace(PIXEL_RETURN_LINE,
                         "    return float4(color.r, %d.0 / 255.0, %d.0 / 255.0, 1.0 + 0.0 * shade.r);"
                         % (number // 256 % 256, number % 256))


def broken_text(name, number):
    text = VERTEX if name == "vertex_shader.cg" else PIXEL
    return text.replace("\n{\n", "\n{\n    float4 broken = missing%d;\n" % number, 1)


def expected_colour(vertex_number, pixel_number):
    return "%02x%02x%02x" % (vertex_number % 255 + 1, pixel_number // 256 % 256, pixel_number % 256)


def save(kind, path, text, rng):
    data = text.encode()
    if kind == "rename":
        with open(path + ".saving", "wb") as f:
            f.write(data)
        os.replace(path + ".saving", path)
        return
    if kind == "recreate":
        os.unlink(path)
        time.sleep(rng.uniform(0.001, 0.003))
        kind = "one-write"
    fd = os.open(path, os.O_WRONLY | os.O_TRUNC | os.O_CREAT, 0o644)
    try:
        if kind == "one-write":
            os.write(fd, data)
        else:
            step = (len(data) + 7) // 8
            for at in range(0, len(data), step):
                os.write(fd, data[at:at + step])
                time.sleep(rng.uniform(0.001, 0.004))
    finally:
        os.close(fd)


class Stderr:
    """The target's standard error, read as it grows."""

    def __init__(self, path):
        self.file = open(path, errors="replace")
        self.lines = []
        self.partial = ""

    def poll(self):
        chunk = self.file.read()
        if chunk:
            text = self.partial + chunk
            *done, self.partial = text.split("\n")
            self.lines.extend(done)

    def wait_for(self, predicate, timeout=WAIT):
        end = time.monotonic() + timeout
        while True:
            self.poll()
            if predicate(self.lines):
                return True
            if time.monotonic() > end:
                return False
            time.sleep(0.002)


class Probe:
    """The demo's window, asked what colour it shows."""

    def __init__(self, build, env):
        self.process = subprocess.Popen([os.path.join(build, "tests", "qv-window-pixel"), CAPTION],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env,
                                        text=True)
        self.points = [(320, 240), (300, 220), (340, 260), (300, 260), (340, 220), (320, 200),
                       (320, 280)]

    def shows(self, colour, timeout=WAIT):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            for x, y in self.points:
                self.process.stdin.write("%d %d\n" % (x, y))
                self.process.stdin.flush()
                if self.process.stdout.readline().strip() == colour:
                    return True
            time.sleep(0.001)
        return False

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def start_target(target, build, work, err_path, env):
    err = open(err_path, "w")
    if target == "render":
        command = [os.path.join(build, "bin", "quenvail-render"), "--frames", "1000000000",
                   "--dir", work]
    else:
        command = [os.path.join(build, "bin", "quenvail-demo")]
    return subprocess.Popen(command, cwd=work, stdout=subprocess.DEVNULL, stderr=err, env=env)


def start_xvfb():
    for display in range(90, 200):
        if os.path.exists("/tmp/.X11-unix/X%d" % display) or os.path.exists("/tmp/.X%d-lock" % display):
            continue
        xvfb = subprocess.Popen(["Xvfb", ":%d" % display, "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.exists("/tmp/.X11-unix/X%d" % display):
                return xvfb, ":%d" % display
            if xvfb.poll() is not None:
                break
            time.sleep(0.01)
        xvfb.kill()
    sys.exit("torture.py: no Xvfb display could be started")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("target", choices=["demo", "render"])
    parser.add_argument("--build", default=os.path.join(ROOT, "build-tests"))
    parser.add_argument("--saves", type=int, default=1000, help="saves of each kind, at least")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    rng = random.Random(args.seed)

    work = tempfile.mkdtemp(prefix="qv-torture-")
    numbers = {"vertex_shader.cg": 0, "pixel_shader.cg": 0}
    for name in FILES:
        with open(os.path.join(work, name), "w") as f:
            f.write(good_text(name, 0))
    shutil.copy(os.path.join(ROOT, "media", "image.bmp"), work)
    env = dict(os.environ)
    xvfb = None
    if args.target == "demo":
        xvfb, env["DISPLAY"] = start_xvfb()
        env.pop("SDL_VIDEODRIVER", None)
        env.pop("WAYLAND_DISPLAY", None)
    err_path = os.path.join(work, "stderr")
    process = start_target(args.target, build, work, err_path, env)
    stderr = Stderr(err_path)
    probe = Probe(build, env) if args.target == "demo" else None

    counts = {kind: {"good over good": 0, "broken over good": 0, "good over broken": 0} for kind in KINDS}
    broken_numbers = []      # every broken text saved
    unlisted = []            # broken texts not listed within WAIT
    not_recompiled = []      # good saves over broken ones without "compiled again" within WAIT
    not_shown = []           # good saves the demo's window did not show within WAIT
    show_times = []          # seconds from the end of a good save until the window showed it
    serial = 0
    started = time.monotonic()
    if probe and not probe.shows(expected_colour(0, 0), timeout=30):
        sys.exit("torture.py: the demo's window never showed the first texts")

    def good_save(kind, name, scenario):
        nonlocal serial
        serial += 1
        numbers[name] = serial
        path = os.path.join(work, name)
        save(kind, path, good_text(name, serial), rng)
        counts[kind][scenario] += 1
        saved_at = time.monotonic()
        if probe:
            if probe.shows(expected_colour(numbers["vertex_shader.cg"], numbers["pixel_shader.cg"])):
                show_times.append(time.monotonic() - saved_at)
            else:
                not_shown.append((kind, name, serial))

    cycle = 0
    while min(sum(c.values()) for c in counts.values()) < args.saves:
        if process.poll() is not None:
            break
        kind = KINDS[cycle % len(KINDS)]
        name = FILES[cycle // len(KINDS) % len(FILES)]
        cycle += 1
        good_save(kind, name, "good over good")
        serial += 1
        broken = serial
        broken_numbers.append(broken)
        save(kind, os.path.join(work, name), broken_text(name, broken), rng)
        counts[kind]["broken over good"] += 1
        if not stderr.wait_for(lambda lines: any("'missing%d'" % broken in l for l in lines[-20:])):
            unlisted.append(broken)
        again = sum(1 for l in stderr.lines if l == name + ": compiled again")
        good_save(kind, name, "good over broken")
        if not stderr.wait_for(lambda lines: sum(1 for l in lines if l == name + ": compiled again") > again):
            not_recompiled.append(serial)
    elapsed = time.monotonic() - started

    time.sleep(0.5)  # a few frames more: anything late would show now
    running = process.poll() is None
    process.send_signal(signal.SIGTERM)
    process.wait()
    if probe:
        probe.close()
    if xvfb:
        xvfb.kill()
        xvfb.wait()
    stderr.poll()
    lines = stderr.lines + ([stderr.partial] if stderr.partial else [])

    listing = re.compile(r"^(vertex|pixel)_shader\.cg(\(\d+(,\d+)?\))? : error: (.*)$")
    error_lines = [l for l in lines if listing.match(l)]
    listed = {}
    false_errors = []
    for l in error_lines:
        found = re.search(r"'missing(\d+)'", l)
        if found:
            listed[int(found.group(1))] = listed.get(int(found.group(1)), 0) + 1
        else:
            false_errors.append(l)
    listed_twice = [n for n, c in listed.items() if c > 1]
    # A check report belongs to the broken vertex text listed last, with no recovery since.
    checks, orphan_checks, vertex_broken = 0, [], False
    for l in lines:
        if l.startswith("vertex_shader.cg(") and " : error: " in l:
            vertex_broken = True
        elif l == "vertex_shader.cg: compiled again":
            vertex_broken = False
        elif l.startswith("Assertion failed"):
            checks += 1
            if not vertex_broken:
                orphan_checks.append(l)
    others = [l for l in lines if not listing.match(l) and not l.startswith("Assertion failed")
              and not l.endswith(": compiled again")]

    total = sum(sum(c.values()) for c in counts.values())
    print("target: %s; %d saves in %.0f s" % (args.target, total, elapsed))
    for kind in KINDS:
        c = counts[kind]
        print("  %-9s %5d saves: %d good over good, %d broken over good, %d good over broken" %
              (kind, sum(c.values()), c["good over good"], c["broken over good"], c["good over broken"]))
    print("error lines: %d, of which not the listing of a broken text: %d" %
          (len(error_lines), len(false_errors)))
    print("broken texts: %d saved, %d listed, %d listed more than once, %d not listed within %.0f s" %
          (len(broken_numbers), len(listed), len(listed_twice), len(unlisted), WAIT))
    print("check reports: %d, of which not after the listing of their broken vertex text: %d" %
          (checks, len(orphan_checks)))
    print("good saves over broken ones without 'compiled again' within %.0f s: %d" %
          (WAIT, len(not_recompiled)))
    if probe:
        show_times.sort()
        if show_times:
            print("good texts shown in the window: %d of %d; after the save: median %.1f ms, "
                  "99th percentile %.1f ms, longest %.1f ms" %
                  (len(show_times), len(show_times) + len(not_shown),
                   1000 * show_times[len(show_times) // 2],
                   1000 * show_times[int(len(show_times) * 0.99)], 1000 * show_times[-1]))
    print("other lines on standard error: %d%s" % (len(others), "".join("\n  " + l for l in others[:5])))
    for l in (false_errors + orphan_checks)[:10]:
        print("  " + l)
    ok = (running and total >= 4 * args.saves and not false_errors and not listed_twice and
          not unlisted and not orphan_checks and not not_recompiled and not not_shown and not others)
    print("PASS" if ok else "FAIL")
    if ok:
        shutil.rmtree(work)
    else:
        print("kept " + work)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
