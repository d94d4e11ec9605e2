#!/usr/bin/env python3
"""Times vantoview's conversions of a 10 MiB display file against iconv.

The display file is a real bulletin: the lister's pages for a generated
activity log in which most calls drop their carrier, repeated as append mode
would add them until the file holds at least 10 MiB. Then
"vantoview --utf8", "vantoview --html" and "iconv -f CP437 -t UTF-8" run on
it in turns, several times, each writing to a regular file, and the medians
and ratios are reported.

usage: compare-with-iconv.py BUILD_DIR [--runs N] [--mib 10]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
GOAL_RATIO = 3.0
LOG_LINES = 200000


def make_bulletin(build, work, mib):
    path = os.path.join(work, "HELLO9.BBS")
    size = mib << 20
    if os.path.exists(path) and os.path.getsize(path) >= size:
        return path
    tree = os.path.join(work, "tree")
    os.makedirs(os.path.join(tree, "C", "WC30", "DISP"), exist_ok=True)
    shutil.copyfile(os.path.join(SOURCE, "demo", "VANTOSET.001"), os.path.join(tree, "VANTOSET.001"))
    print("generating a bulletin ...", flush=True)
    with open(os.path.join(tree, "C", "WC30", "ACTIVITY.001"), "wb") as log:
        subprocess.run([sys.executable, os.path.join(HERE, "make-activity-log.py"), str(LOG_LINES),
                        "--drop-rate", "0.9"], stdout=log, check=True)
    env = {key: value for key, value in os.environ.items() if not key.startswith("VANTOREL_DRIVE_")}
    env["VANTOREL_DRIVE_C"] = os.path.join(tree, "C")
    with open(os.devnull, "rb") as stdin, open(os.devnull, "wb") as stdout:
        subprocess.run([os.path.join(build, "vantorun"), "001", "F"], cwd=tree, env=env,
                       stdin=stdin, stdout=stdout, check=True)
    with open(os.path.join(tree, "C", "WC30", "DISP", "HELLO9.BBS"), "rb") as run:
        pages = run.read()
    with open(path + ".tmp", "wb") as out:
        written = 0
        while written < size:
            out.write(pages)
            written += len(pages)
    os.rename(path + ".tmp", path)
    return path


def measure(argv, out_path):
    with open(os.devnull, "rb") as stdin, open(out_path, "wb") as stdout:
        start = time.perf_counter()
        code = subprocess.call(argv, stdin=stdin, stdout=stdout)
        elapsed = time.perf_counter() - start
    if code != 0:
        sys.exit("%s failed with exit code %d" % (" ".join(argv), code))
    return elapsed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--runs", type=int, default=int(os.environ.get("BENCH_RUNS", "9")))
    parser.add_argument("--mib", type=int, default=10)
    args = parser.parse_args()

    build = os.path.abspath(args.build_dir)
    vantoview = os.path.join(build, "vantoview")
    iconv = shutil.which("iconv")
    if not iconv:
        sys.exit("needs iconv (Debian package libc-bin)")
    work = os.path.join(build, "bench-view")
    os.makedirs(work, exist_ok=True)
    bulletin = make_bulletin(build, work, args.mib)
    with open(bulletin, "rb") as warm:  # in the page cache for everyone
        while warm.read(1 << 20):
            pass
    commands = [
        ("vantoview --utf8", [vantoview, "--utf8", bulletin]),
        ("vantoview --html", [vantoview, "--html", bulletin]),
        ("iconv", [iconv, "-f", "CP437", "-t", "UTF-8", bulletin]),
    ]
    times = {name: [] for name, _ in commands}
    for _ in range(args.runs):
        for name, argv in commands:
            times[name].append(measure(argv, os.path.join(work, "out.txt")))

    print("\n%s: %.1f MiB, %d runs each, in turns"
          % (bulletin, os.path.getsize(bulletin) / (1 << 20), args.runs))
    print("  %-18s %10s %10s" % ("command", "median ms", "min ms"))
    medians = {}
    for name, _ in commands:
        medians[name] = statistics.median(times[name])
        print("  %-18s %10.1f %10.1f" % (name, medians[name] * 1000, min(times[name]) * 1000))
    met = True
    for name in ("vantoview --utf8", "vantoview --html"):
        ratio = medians[name] / medians["iconv"]
        met = met and ratio <= GOAL_RATIO
        print("  %s / iconv = %.2f" % (name, ratio))
    print("  goal (<= %.0f x iconv): %s" % (GOAL_RATIO, "met" if met else "MISSED"))
    # The figures are the result; a missed goal is reported above, not as a failure.
    return 0


if __name__ == "__main__":
    sys.exit(main())
