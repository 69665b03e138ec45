#!/usr/bin/env python3
"""Makes the Cg fuzz seeds that are copies of the tests' fixtures and the shipped programs.

A fuzz input (tools/fuzz/fuzz_input.h) is the main file up to the first NUL byte, then what every
#include reads; an odd first byte compiles it for ps_3_0, an even one for vs_3_0. So:
  - program_<name>.cg is tests/cg/programs/<name>.cg for ps_3_0 (its first byte, '/', is odd),
    and program_<name>_vertex.cg the same after a newline (even) for vs_3_0; after the NUL come
    the headers it includes: include/compat.h as it is, or every header of shared/ at once
    (their own #include lines dropped, under one guard), since every #include reads the same text.
  - vertex.cg and pixel.cg are the shipped programs in media/, byte for byte.
The other seeds are written by hand and left alone.

Usage: python3 tools/fuzz/make_seeds.py [--check]
  writes the seeds into tools/fuzz/seeds; with --check writes nothing and exits 1, naming each
  seed that differs from what it would write.
"""

import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PROGRAMS = os.path.join(ROOT, "tests", "cg", "programs")
SEEDS = os.path.join(ROOT, "tools", "fuzz", "seeds")

# The shared headers in the order they build on each other.
SHARED_HEADERS = ["common.cgh", "colour.cgh", "film.cgh"]

# (program, headers its includes read, whether a vs_3_0 seed is made too)
PROGRAM_SEEDS = [
    ("bloom", "shared", True),
    ("box_taps", "compat", True),
    ("scanlines", "shared", True),
    ("sharpen", "shared", True),
    ("sharpen_smart", "compat", False),
    ("tonemap", "shared", True),
]


def read(*path):
    with open(os.path.join(ROOT, *path), "rb") as file:
        return file.read()


def included_text(headers):
    if headers == "compat":
        return read("tests", "cg", "programs", "include", "compat.h")
    text = b"#ifndef ALL_CGH\n#define ALL_CGH\n"
    for name in SHARED_HEADERS:
        lines = read("tests", "cg", "programs", "shared", name).splitlines(keepends=True)
        text += b"".join(line for line in lines if not line.startswith(b"#include"))
    return text + b"#endif\n"


def seeds():
    """Every made seed as {file name: bytes}."""
    made = {
        "vertex.cg": read("media", "vertex_shader.cg"),
        "pixel.cg": read("media", "pixel_shader.cg"),
    }
    for program, headers, vertex in PROGRAM_SEEDS:
        source = read("tests", "cg", "programs", program + ".cg")
        if source[0] % 2 != 1:
            sys.exit(f"make_seeds: {program}.cg starts with an even byte; it would not be a ps_3_0 seed")
        tail = b"\0" + included_text(headers)
        made[f"program_{program}.cg"] = source + tail
        if vertex:
            made[f"program_{program}_vertex.cg"] = b"\n" + source + tail
    return made


def main():
    check = sys.argv[1:] == ["--check"]
    if sys.argv[1:] and not check:
        sys.exit(__doc__.split("\n\n")[-1])
    differing = []
    for name, data in sorted(seeds().items()):
        path = os.path.join(SEEDS, name)
        if check:
            try:
                current = read(path)
            except FileNotFoundError:
                current = None
            if current != data:
                differing.append(name)
        else:
            with open(path, "wb") as file:
                file.write(data)
    if differing:
        print("make_seeds: these seeds differ from their fixtures; run python3 tools/fuzz/make_seeds.py:")
        for name in differing:
            print("  " + name)
        sys.exit(1)


if __name__ == "__main__":
    main()
