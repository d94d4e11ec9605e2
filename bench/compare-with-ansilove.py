#!/usr/bin/env python3
"""Times vantoview --png against ansilove on the same ANSI art files.

Two files of ANSI art are made: a realistic one of some 300 KiB (screens of
shaded blocks, letters and line drawing as ANSI editors write them: SGR
colours combined in one sequence, ESC[nC over blank runs, full rows wrapping
on their own, CR LF after the others, a SAUCE record at the end) and a large
one of --mib MiB (10 by default) made of the same kind of screens repeated,
with a colour change every 2 to 6 characters. Then "vantoview --png OUT FILE"
and "ansilove -q -o OUT FILE" run on each in turns, several times, each
writing its picture to a regular file, and the medians and the ratio are
reported (goal: --png <= 1.0 x ansilove).

Then the peak memory (maximum resident set, /usr/bin/time -f %M) of
vantoview --png on files of 1 MiB and --mib MiB of the same art, which stays
flat with the file's size since the picture is streamed a text row at a
time; ansilove's is shown beside it.

usage: compare-with-ansilove.py BUILD_DIR [--runs N] [--mib 10]
"""

import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import time

GOAL_RATIO = 1.0
COLS, ROWS = 80, 25
ANSI_OF_DOS = [0, 4, 2, 6, 1, 5, 3, 7]
# Shades, blocks, half blocks, line drawing and letters.
FILL = [0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, 0xDD, 0xDE, 0xC4, 0xCD, 0xB3, 0xBA]


class Lcg:
    """A small random source of its own, so that every run makes the same bytes."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self, n):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.state >> 8) % n


def sgr(attr):
    fg, bg = attr & 15, attr >> 4
    params = ["0"]
    if fg & 8:
        params.append("1")
    if bg & 8:
        params.append("5")
    params += ["3%d" % ANSI_OF_DOS[fg & 7], "4%d" % ANSI_OF_DOS[bg & 7]]
    return b"\x1b[" + ";".join(params).encode() + b"m"


def screen(rng, number):
    """One 80 x 25 screen of art: each row a few runs of blanks and runs of
    2 to 6 cells in colours of their own."""
    out = bytearray()
    for row in range(ROWS):
        col = 0
        # A row either fills all 80 cells (the cursor wraps on its own) or
        # stops early and ends with CR LF.
        end = COLS if rng.next(3) else 40 + rng.next(COLS - 40)
        while col < end:
            run = min(2 + rng.next(5), end - col)
            if rng.next(6) == 0 and end - col > 8:
                # A blank run, skipped by a cursor move as the editors do.
                out += b"\x1b[%dC" % run
            else:
                attr = (number * 17 + row * 3 + col // 8 + rng.next(4) * 16) % 256
                out += sgr(attr)
                if rng.next(5) == 0:
                    out += bytes(0x41 + rng.next(26) for _ in range(run))
                else:
                    glyph = FILL[rng.next(len(FILL))]
                    out += bytes([glyph]) * run
            col += run
        if end < COLS:
            out += b"\r\n"
    return bytes(out)


def sauce(title, lines):
    record = b"\x1aSAUCE00" + title.ljust(35)[:35].encode() + b"Vantorel".ljust(20) + b"bench".ljust(20)
    record += b"20260101" + struct.pack("<IBBHHHHBB", 0, 1, 1, COLS, min(lines, 65535), 0, 0, 0, 0)
    return record + b"IBM VGA".ljust(22, b"\0")


def make_art(work, name, size):
    path = os.path.join(work, name)
    if os.path.exists(path) and os.path.getsize(path) >= size:
        return path
    rng = Lcg(len(name) * 7919 + size)
    screens = []
    written = 0
    number = 0
    with open(path + ".tmp", "wb") as out:
        # Sixteen screens of their own, then the same again while the file is short.
        while len(screens) < 16:
            screens.append(screen(rng, number))
            number += 1
        while written < size:
            data = screens[number % len(screens)]
            out.write(data)
            written += len(data)
            number += 1
        out.write(b"\x1b[0m" + sauce("Bench art", number * ROWS))
    os.rename(path + ".tmp", path)
    return path


def measure(argv):
    with open(os.devnull, "rb") as stdin, open(os.devnull, "wb") as stdout:
        start = time.perf_counter()
        code = subprocess.call(argv, stdin=stdin, stdout=stdout)
        elapsed = time.perf_counter() - start
    if code != 0:
        sys.exit("%s failed with exit code %d" % (" ".join(argv), code))
    return elapsed


def peak_kib(argv, work):
    report = os.path.join(work, "time.txt")
    with open(os.devnull, "rb") as stdin, open(os.devnull, "wb") as stdout:
        code = subprocess.call(["/usr/bin/time", "-f", "%M", "-o", report] + argv, stdin=stdin, stdout=stdout)
    if code != 0:
        sys.exit("%s failed with exit code %d" % (" ".join(argv), code))
    with open(report) as text:
        return int(text.read().split()[-1])


def png_size(path):
    """Width and height from a PNG's IHDR chunk."""
    with open(path, "rb") as png:
        head = png.read(24)
    return struct.unpack(">II", head[16:24]) if head[12:16] == b"IHDR" else (0, 0)


def commands(vantoview, ansilove, art, work):
    return [
        ("vantoview --png", [vantoview, "--png", os.path.join(work, "vantoview.png"), art]),
        ("ansilove", [ansilove, "-q", "-o", os.path.join(work, "ansilove.png"), art]),
    ]


def time_file(vantoview, ansilove, art, runs, work):
    with open(art, "rb") as warm:  # in the page cache for both
        while warm.read(1 << 20):
            pass
    runs_of = commands(vantoview, ansilove, art, work)
    times = {name: [] for name, _ in runs_of}
    for _ in range(runs):
        for name, argv in runs_of:
            times[name].append(measure(argv))

    print("\n%s: %.2f MiB, %d runs each, in turns" % (art, os.path.getsize(art) / (1 << 20), runs))
    print("  %-18s %10s %10s" % ("command", "median ms", "min ms"))
    medians = {}
    for name, _ in runs_of:
        medians[name] = statistics.median(times[name])
        print("  %-18s %10.1f %10.1f" % (name, medians[name] * 1000, min(times[name]) * 1000))
    sizes = ["%d x %d" % png_size(argv[argv.index("--png") + 1] if "--png" in argv else argv[argv.index("-o") + 1])
             for _, argv in runs_of]
    print("  pictures: vantoview %s, ansilove %s pixels" % tuple(sizes))
    ratio = medians["vantoview --png"] / medians["ansilove"]
    met = ratio <= GOAL_RATIO
    print("  vantoview --png / ansilove = %.2f" % ratio)
    print("  goal (--png <= %.1f x ansilove): %s" % (GOAL_RATIO, "met" if met else "MISSED"))
    return met


def memory(vantoview, ansilove, work, mib):
    print("\npeak memory (maximum resident set) of the same art at two sizes")
    print("  %-10s %16s %14s" % ("file", "vantoview --png", "ansilove"))
    for size in sorted({1, mib}):
        art = make_art(work, "ART%dM.ANS" % size, size << 20)
        peaks = [peak_kib(argv, work) for _, argv in commands(vantoview, ansilove, art, work)]
        print("  %-10s %12.1f MiB %10.1f MiB" % ("%d MiB" % size, peaks[0] / 1024, peaks[1] / 1024))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--runs", type=int, default=int(os.environ.get("BENCH_RUNS", "11")))
    parser.add_argument("--mib", type=int, default=10)
    args = parser.parse_args()

    build = os.path.abspath(args.build_dir)
    vantoview = os.path.join(build, "vantoview")
    ansilove = shutil.which("ansilove")
    if not ansilove or not os.path.exists("/usr/bin/time"):
        sys.exit("needs ansilove and /usr/bin/time (Debian packages ansilove and time)")
    work = os.path.join(build, "bench-art")
    os.makedirs(work, exist_ok=True)
    print("generating ANSI art ...", flush=True)
    files = [make_art(work, "ART300K.ANS", 300 << 10), make_art(work, "ART%dM.ANS" % args.mib, args.mib << 20)]
    met = True
    for art in files:
        met = time_file(vantoview, ansilove, art, args.runs, work) and met
    memory(vantoview, ansilove, work, args.mib)
    print("all goals: %s" % ("met" if met else "MISSED"))
    # The figures are the result; a missed goal is reported above, not as a failure.
    return 0


if __name__ == "__main__":
    sys.exit(main())
