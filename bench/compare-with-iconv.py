#!/usr/bin/env python3
"""Times vantoview's conversions of 10 MiB display files against iconv.

The first display file is a real bulletin: the lister's pages for a
generated activity log in which most calls drop their carrier, repeated as
append mode would add them until the file holds at least 10 MiB. The second
is ANSI art at its busiest: a colour change every few characters, by @XY@
codes and SGR sequences in turns, with cursor moves. Then "vantoview --utf8",
"vantoview --ansi", "vantoview --html" and "iconv -f CP437 -t UTF-8" run on
each in turns, several times, each writing to a regular file, and the medians
and ratios are reported.

With --pager-memory it measures instead the peak memory (maximum resident
set) of vantoview's pager on a bulletin of --mib MiB (100 is the usual size
for this), on a file of the same size made of tiny pages and on one that is
a single page, each run in an 80 x 25 tmux pane under /usr/bin/time until
the first page shows and q ends it. --compare names a second vantoview (an older build) to run the same way.

usage: compare-with-iconv.py BUILD_DIR [--runs N] [--mib 10]
       compare-with-iconv.py BUILD_DIR --pager-memory [--mib 100] [--compare VANTOVIEW]
"""

import argparse
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
# vantoview / iconv: on the bulletin, and on the file of many colours.
GOAL_RATIO = 1.0
GOAL_RATIO_COLOURFUL = 1.5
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


def make_tiny_pages(work, mib):
    path = os.path.join(work, "TINY%d.BBS" % mib)
    size = mib << 20
    if os.path.exists(path) and os.path.getsize(path) >= size:
        return path
    block = b"".join(b"@CLS@@1E@%dx\r\n" % (p % 10) for p in range(100000))
    with open(path + ".tmp", "wb") as out:
        written = 0
        while written < size:
            out.write(block)
            written += len(block)
    os.rename(path + ".tmp", path)
    return path


def make_one_page(work, mib):
    path = os.path.join(work, "ONE%d.BBS" % mib)
    size = mib << 20
    if os.path.exists(path) and os.path.getsize(path) >= size:
        return path
    line = b"@1E@" + b"x" * 70 + b"\r\n"
    with open(path + ".tmp", "wb") as out:
        out.write(line * (size // len(line) + 1))
    os.rename(path + ".tmp", path)
    return path


def make_colourful(work, mib):
    """ANSI art with a colour change every 2 to 6 characters."""
    path = os.path.join(work, "COLOUR%d.ANS" % mib)
    size = mib << 20
    if os.path.exists(path) and os.path.getsize(path) >= size:
        return path
    rows = []
    for r in range(200):
        row = b""
        for c in range(12):
            n = 2 + (r * 7 + c * 3) % 5
            text = bytes([0xB0 + (r + c) % 3, 0xDB, 0x41 + (r + c) % 26, 0xC4, 0xCD, 0x20])[:n]
            if (r + c) % 2:
                row += b"@%X%X@" % ((r + c) % 16, (r * 3 + c) % 16) + text
            else:
                row += b"\x1b[%d;%d;%dm" % ((r + c) % 2, 30 + (r + c) % 8, 40 + (r * 5 + c) % 8) + text
        if r % 25 == 24:
            row += b"\x1b[1A\x1b[5C*\x1b[0m"
        rows.append(row + b"\r\n")
    block = b"".join(rows)
    with open(path + ".tmp", "wb") as out:
        written = 0
        while written < size:
            out.write(block)
            written += len(block)
    os.rename(path + ".tmp", path)
    return path


def pager_peak_kib(vantoview, display_file, work):
    """The pager's maximum resident set in KiB, from /usr/bin/time in tmux."""
    socket = "vantorel-bench-%d" % os.getpid()
    report = os.path.join(work, "time.txt")
    if os.path.exists(report):
        os.remove(report)
    command = "TERM=xterm /usr/bin/time -f %%M -o %s %s %s" % (
        shlex.quote(report), shlex.quote(vantoview), shlex.quote(display_file))
    tmux = ["tmux", "-L", socket, "-f", os.devnull]
    subprocess.run(tmux + ["new-session", "-d", "-x", "80", "-y", "25", command], check=True)
    try:
        deadline = time.time() + 600
        while time.time() < deadline:
            shown = subprocess.run(tmux + ["capture-pane", "-p"], capture_output=True, text=True).stdout
            if " of " in shown and "q quit" in shown:
                break
            if os.path.exists(report):
                break  # it ended by itself
            time.sleep(0.2)
        subprocess.run(tmux + ["send-keys", "q"], stderr=subprocess.DEVNULL)
        while not os.path.exists(report) or os.path.getsize(report) == 0:
            time.sleep(0.1)
            if time.time() > deadline:
                sys.exit("the pager did not end")
        time.sleep(0.1)
        with open(report) as text:
            lines = text.read().split()
        return int(lines[-1])
    finally:
        subprocess.run(tmux + ["kill-server"], stderr=subprocess.DEVNULL)


def pager_memory(build, args):
    if not shutil.which("tmux") or not os.path.exists("/usr/bin/time"):
        sys.exit("needs tmux and /usr/bin/time (Debian packages tmux and time)")
    work = os.path.join(build, "bench-view")
    os.makedirs(work, exist_ok=True)
    files = [("bulletin", make_bulletin(build, work, args.mib)), ("tiny pages", make_tiny_pages(work, args.mib)),
             ("one page", make_one_page(work, args.mib))]
    programs = [("this build", os.path.join(build, "vantoview"))]
    if args.compare:
        programs.append(("compared", os.path.abspath(args.compare)))
    print("\npager peak memory (maximum resident set), %d MiB files" % args.mib)
    print("  %-12s %-12s %12s" % ("file", "vantoview", "peak MiB"))
    for file_name, path in files:
        for program_name, program in programs:
            peak = pager_peak_kib(program, path, work)
            print("  %-12s %-12s %12.1f" % (file_name, program_name, peak / 1024))
    return 0


def time_file(vantoview, iconv, display_file, goal, runs, work):
    with open(display_file, "rb") as warm:  # in the page cache for everyone
        while warm.read(1 << 20):
            pass
    commands = [
        ("vantoview --utf8", [vantoview, "--utf8", display_file]),
        ("vantoview --ansi", [vantoview, "--ansi", display_file]),
        ("vantoview --html", [vantoview, "--html", display_file]),
        ("iconv", [iconv, "-f", "CP437", "-t", "UTF-8", display_file]),
    ]
    times = {name: [] for name, _ in commands}
    for _ in range(runs):
        for name, argv in commands:
            times[name].append(measure(argv, os.path.join(work, "out.txt")))

    print("\n%s: %.1f MiB, %d runs each, in turns"
          % (display_file, os.path.getsize(display_file) / (1 << 20), runs))
    print("  %-18s %10s %10s" % ("command", "median ms", "min ms"))
    medians = {}
    for name, _ in commands:
        medians[name] = statistics.median(times[name])
        print("  %-18s %10.1f %10.1f" % (name, medians[name] * 1000, min(times[name]) * 1000))
    met = True
    for name in ("vantoview --utf8", "vantoview --ansi"):
        ratio = medians[name] / medians["iconv"]
        met = met and ratio <= goal
        print("  %s / iconv = %.2f" % (name, ratio))
    print("  %s / iconv = %.2f (no goal)" % ("vantoview --html", medians["vantoview --html"] / medians["iconv"]))
    print("  goal (--utf8 and --ansi <= %.1f x iconv): %s" % (goal, "met" if met else "MISSED"))
    return met


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--runs", type=int, default=int(os.environ.get("BENCH_RUNS", "9")))
    parser.add_argument("--mib", type=int, default=None)
    parser.add_argument("--pager-memory", action="store_true")
    parser.add_argument("--compare", help="another vantoview to measure with --pager-memory")
    args = parser.parse_args()

    build = os.path.abspath(args.build_dir)
    if args.pager_memory:
        args.mib = args.mib or 100
        return pager_memory(build, args)
    args.mib = args.mib or 10
    vantoview = os.path.join(build, "vantoview")
    iconv = shutil.which("iconv")
    if not iconv:
        sys.exit("needs iconv (Debian package libc-bin)")
    work = os.path.join(build, "bench-view")
    os.makedirs(work, exist_ok=True)
    files = [(make_bulletin(build, work, args.mib), GOAL_RATIO),
             (make_colourful(work, args.mib), GOAL_RATIO_COLOURFUL)]
    met = True
    for display_file, goal in files:
        met = time_file(vantoview, iconv, display_file, goal, args.runs, work) and met
    print("all goals: %s" % ("met" if met else "MISSED"))
    # The figures are the result; a missed goal is reported above, not as a failure.
    return 0


if __name__ == "__main__":
    sys.exit(main())
