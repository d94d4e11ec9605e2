#!/usr/bin/env python3
"""Times vantorun on large activity logs against grep -c and wc -l.

Two kinds of log are made: "realistic" (calls of 7 to 22 lines, two in five
of the callers dropping) and "dense" (short calls, half of them dropping: 30 %
of the lines are sign-ons, connect details or drops, and the bulletin grows to
some 6.5 MB for a million lines). For each log a fixture tree is made under
BUILD_DIR/bench-run/<kind>-<lines> (the demo's record, the generated log at
C/WC30/ACTIVITY.001, C: mapped there).
Then "vantorun 001 F" (no terminal: standard input /dev/null, standard output a
file), grep -c "DROPPING CARRIER" and wc -l run on the same file, in turns,
several times, and the medians, ratios and peak memory are reported.

Every command writes its standard output to a regular file: GNU grep stops at
the first match when its output is /dev/null, which would flatter it.

With --baseline BINARY an earlier vantorun runs in the same turns on the
same tree, so that a change can be judged against it side by side.

The same "vantorun 001 F" also runs on a terminal: a pseudo-terminal of
80 x 25 (TERM=xterm-256color) as its standard input and output, whose output
this script reads as fast as it comes, as a terminal emulator would. There
the lister draws its screens through curses; the ratio to the run without a
terminal is what the screens cost.

usage: compare-with-grep.py BUILD_DIR [--runs N]
                            [--logs realistic:1000000,realistic:4000000,dense:1000000]
                            [--baseline BINARY]
"""

import argparse
import fcntl
import os
import struct
import termios
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
TIME = "/usr/bin/time"
# The most vantorun may take, as a multiple of grep -c on the same log.
GOAL_RATIO = {"realistic": 1.8, "dense": 3.0}
GOAL_MEMORY_MIB = 8.0


def make_tree(work, kind, lines):
    tree = os.path.join(work, "%s-%d" % (kind, lines))
    log = os.path.join(tree, "C", "WC30", "ACTIVITY.001")
    os.makedirs(os.path.join(tree, "C", "WC30", "DISP"), exist_ok=True)
    shutil.copyfile(os.path.join(SOURCE, "demo", "VANTOSET.001"), os.path.join(tree, "VANTOSET.001"))
    if not os.path.exists(log):
        print("generating a %s log of %d lines ..." % (kind, lines), flush=True)
        extra = ["--dense"] if kind == "dense" else []
        with open(log + ".tmp", "wb") as out:
            subprocess.run([sys.executable, os.path.join(HERE, "make-activity-log.py"), str(lines)]
                           + extra, stdout=out, check=True)
        os.rename(log + ".tmp", log)
    return tree, log


def measure(argv, cwd, env, out_path):
    """Runs one command; returns (exit code, wall seconds, peak RSS in KiB).

    The peak memory comes from /usr/bin/time: a child forked straight from
    this script would count the script's own pages in its peak."""
    memory_path = out_path + ".rss"
    with open(os.devnull, "rb") as stdin, open(out_path, "wb") as stdout:
        start = time.perf_counter()
        code = subprocess.call([TIME, "-f", "%M", "-o", memory_path] + argv, cwd=cwd, env=env,
                               stdin=stdin, stdout=stdout)
        elapsed = time.perf_counter() - start
    with open(memory_path) as memory:
        rss = int(memory.read().split()[-1])
    return code, elapsed, rss


def measure_on_terminal(argv, cwd, env, out_path):
    """Runs one command on a pseudo-terminal; returns (exit code, wall
    seconds, peak RSS in KiB, bytes the terminal received).

    The command is started as the other commands are, without a copy of this
    script's process: spawned in a session of its own that opens the
    terminal's far side, which becomes its controlling terminal."""
    memory_path = out_path + ".rss"
    env = dict(env, TERM="xterm-256color", LANG="C.UTF-8")
    env.pop("NO_COLOR", None)
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    slave_path = os.ttyname(slave)
    os.close(slave)
    here = os.getcwd()
    os.chdir(cwd)
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(TIME, [TIME, "-f", "%M", "-o", memory_path] + argv, env,
                             file_actions=[(os.POSIX_SPAWN_OPEN, 0, slave_path, os.O_RDWR, 0),
                                           (os.POSIX_SPAWN_DUP2, 0, 1),
                                           (os.POSIX_SPAWN_DUP2, 0, 2)],
                             setsid=True)
    finally:
        os.chdir(here)
    received = 0
    while True:
        try:
            chunk = os.read(master, 1 << 16)
        except OSError:  # EIO: the terminal's other side is closed
            break
        if not chunk:
            break
        received += len(chunk)
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter() - start
    os.close(master)
    with open(memory_path) as memory:
        rss = int(memory.read().split()[-1])
    return os.waitstatus_to_exitcode(status), elapsed, rss, received


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--runs", type=int, default=int(os.environ.get("BENCH_RUNS", "9")))
    parser.add_argument("--logs", default="realistic:1000000,realistic:4000000,dense:1000000")
    parser.add_argument("--baseline", help="an earlier vantorun to time alongside")
    args = parser.parse_args()

    if not os.access(TIME, os.X_OK):
        sys.exit("needs %s (Debian package time) for the peak memory" % TIME)
    build = os.path.abspath(args.build_dir)
    vantorun = os.path.join(build, "vantorun")
    work = os.path.join(build, "bench-run")
    grep = shutil.which("grep")
    wc = shutil.which("wc")

    for kind, lines in (part.split(":") for part in args.logs.split(",")):
        if kind not in GOAL_RATIO:
            sys.exit("unknown kind of log: %s" % kind)
        lines = int(lines)
        tree, log = make_tree(work, kind, lines)
        env = {key: value for key, value in os.environ.items()
               if not key.startswith("VANTOREL_DRIVE_")}
        env["VANTOREL_DRIVE_C"] = os.path.join(tree, "C")
        with open(log, "rb") as warm:  # the log in the page cache for everyone
            while warm.read(1 << 20):
                pass
        commands = [
            ("vantorun 001 F", [vantorun, "001", "F"]),
            ("grep -c", [grep, "-c", "DROPPING CARRIER", log]),
            ("wc -l", [wc, "-l", log]),
        ]
        if args.baseline:
            commands.insert(1, ("baseline 001 F", [os.path.abspath(args.baseline), "001", "F"]))
        # After grep -c, as vantorun comes after wc -l: neither follows a run
        # that has just written and synced a bulletin.
        on_terminal = "on a terminal"
        commands.insert([name for name, _ in commands].index("grep -c") + 1,
                        (on_terminal, [vantorun, "001", "F"]))
        times = {name: [] for name, _ in commands}
        memory = {name: 0 for name, _ in commands}
        received = 0
        for _ in range(args.runs):
            for name, argv in commands:
                out_path = os.path.join(work, "out.txt")
                if name == on_terminal:
                    code, elapsed, rss, received = measure_on_terminal(argv, tree, env, out_path)
                else:
                    code, elapsed, rss = measure(argv, tree, env, out_path)
                if code not in (0, 1) or ((name.endswith("001 F") or name == on_terminal) and code != 0):
                    sys.exit("%s failed with exit code %d" % (name, code))
                times[name].append(elapsed)
                memory[name] = max(memory[name], rss)

        size_mib = os.path.getsize(log) / (1 << 20)
        bulletin = os.path.join(tree, "C", "WC30", "DISP", "HELLO9.BBS")
        print("\n%s log: %d lines, %.1f MiB, bulletin %.1f MiB, %d runs each, in turns"
              % (kind, lines, size_mib, os.path.getsize(bulletin) / (1 << 20), args.runs))
        print("  %-16s %10s %10s %12s" % ("command", "median ms", "min ms", "peak MiB"))
        medians = {}
        for name, _ in commands:
            medians[name] = statistics.median(times[name])
            print("  %-16s %10.1f %10.1f %12.2f" % (name, medians[name] * 1000,
                                                    min(times[name]) * 1000, memory[name] / 1024))
        for name in ("baseline 001 F",) if args.baseline else ():
            print("  baseline / grep -c = %.2f   baseline / wc -l = %.2f"
                  % (medians[name] / medians["grep -c"], medians[name] / medians["wc -l"]))
        to_grep = medians["vantorun 001 F"] / medians["grep -c"]
        to_wc = medians["vantorun 001 F"] / medians["wc -l"]
        peak = memory["vantorun 001 F"] / 1024
        print("  vantorun / grep -c = %.2f   vantorun / wc -l = %.2f" % (to_grep, to_wc))
        print("  on a terminal / without one = %.2f  (goal <= 1.2; the terminal received %d bytes)"
              % (medians[on_terminal] / medians["vantorun 001 F"], received))
        met = to_grep <= GOAL_RATIO[kind] and peak < GOAL_MEMORY_MIB
        print("  goal (<= %.1f x grep -c, < %.0f MiB): %s"
              % (GOAL_RATIO[kind], GOAL_MEMORY_MIB, "met" if met else "MISSED"))
    # The figures are the result; a missed goal is reported above, not as a failure.
    return 0


if __name__ == "__main__":
    sys.exit(main())
