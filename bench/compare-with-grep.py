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

Every command writes its standard output into a pipe that this script reads
to the end, as a shell pipeline would: GNU grep stops at the first match when
its output is /dev/null, which would flatter it.

With --baseline BINARY (more than once for several) earlier vantoruns run in
the same turns on the same tree, so that a change can be judged against them
side by side, on the terminal too. The order of the commands turns round from one round to the
next, so that none always runs straight after another.

The same "vantorun 001 F" also runs on a terminal: in a pane of tmux (a
terminal emulator on a pseudo-terminal, 80 x 25, TERM=xterm-256color) it
runs in turns on the pane's terminal, where it draws its screens through
curses, and without a terminal, both spawned alike from inside the pane; the
ratio of the two is what the screens cost.

usage: compare-with-grep.py BUILD_DIR [--runs N]
                            [--logs realistic:1000000,realistic:4000000,dense:1000000]
                            [--baseline BINARY]...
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


def measure(argv, cwd, env, memory_path):
    """Runs one command; returns (exit code, wall seconds, CPU seconds, peak RSS
    in KiB). The CPU time (user and system, of the command and of the small
    /usr/bin/time around it) is steadier than the wall time on a busy
    machine, but leaves out the waits for the disk.

    The peak memory comes from /usr/bin/time: a child forked straight from
    this script would count the script's own pages in its peak. The time runs
    until the command has ended and its output has been read."""
    with open(os.devnull, "rb") as stdin:
        start = time.perf_counter()
        child = subprocess.Popen([TIME, "-f", "%M", "-o", memory_path] + argv, cwd=cwd, env=env,
                                 stdin=stdin, stdout=subprocess.PIPE)
        while child.stdout.read(1 << 16):
            pass
        _, status, usage = os.wait4(child.pid, 0)
        elapsed = time.perf_counter() - start
        child.returncode = code = os.waitstatus_to_exitcode(status)
        child.stdout.close()
    with open(memory_path) as memory:
        rss = int(memory.read().split()[-1])
    return code, elapsed, usage.ru_utime + usage.ru_stime, rss


# Runs in a tmux pane: each lister on the pane's terminal and without one, in
# turns, each spawned alike; the times go to a file, one line each.
PANE_TIMER = r"""
import os, sys, time
runs, out, programs = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
def timed(program, actions):
    start = time.perf_counter()
    pid = os.posix_spawn(program, [program, "001", "F"], os.environ, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(1)
    return "%f %f" % (time.perf_counter() - start, usage.ru_utime + usage.ru_stime)
alone = [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
         (os.POSIX_SPAWN_OPEN, 1, out + ".stdout", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)]
lines = []
for _ in range(runs):
    for number, program in enumerate(programs):
        lines.append("%d terminal %s" % (number, timed(program, [])))
        lines.append("%d alone %s" % (number, timed(program, alone)))
with open(out + ".part", "w") as f:
    f.write("\n".join(lines) + "\n")
os.rename(out + ".part", out)
"""


def times_in_a_pane(programs, tree, env, runs, work):
    """The wall and processor times of each lister on a tmux pane's terminal
    (80 x 25, TERM=xterm-256color) and without a terminal, all in turns: one
    dictionary for each program; None without tmux."""
    tmux = shutil.which("tmux")
    if tmux is None:
        return None
    socket = os.path.join(work, "tmux.socket")
    timer = os.path.join(work, "pane-timer.py")
    out = os.path.join(work, "pane-times.txt")
    with open(timer, "w") as f:
        f.write(PANE_TIMER)
    if os.path.exists(out):
        os.remove(out)
    command = "cd %s && env VANTOREL_DRIVE_C=%s TERM=xterm-256color LANG=C.UTF-8 %s %s %d %s %s" % (
        shlex.quote(tree), shlex.quote(env["VANTOREL_DRIVE_C"]), shlex.quote(sys.executable),
        shlex.quote(timer), runs, shlex.quote(out), " ".join(shlex.quote(p) for p in programs))
    subprocess.run([tmux, "-S", socket, "-f", os.devnull, "new-session", "-d", "-x", "80", "-y", "25",
                    command + "; sleep 600"], check=True)
    try:
        deadline = time.time() + 60 + runs * 10 * len(programs)
        while not os.path.exists(out) and time.time() < deadline:
            time.sleep(0.2)
    finally:
        subprocess.run([tmux, "-S", socket, "kill-server"], stderr=subprocess.DEVNULL)
    if not os.path.exists(out):
        sys.exit("the runs in the tmux pane did not finish")
    times = [{"terminal": [], "alone": [], "terminal cpu": [], "alone cpu": []} for _ in programs]
    with open(out) as f:
        for line in f:
            number, name, wall, cpu = line.split()
            times[int(number)][name].append(float(wall))
            times[int(number)][name + " cpu"].append(float(cpu))
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--runs", type=int, default=int(os.environ.get("BENCH_RUNS", "15")))
    parser.add_argument("--logs", default="realistic:1000000,realistic:4000000,dense:1000000")
    parser.add_argument("--baseline", action="append", default=[],
                        help="an earlier vantorun to time alongside (may be repeated)")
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
        baselines = ["baseline %d 001 F" % (number + 1) if len(args.baseline) > 1
                     else "baseline 001 F" for number in range(len(args.baseline))]
        for number, binary in enumerate(args.baseline):
            commands.insert(1 + number, (baselines[number], [os.path.abspath(binary), "001", "F"]))
        times = {name: [] for name, _ in commands}
        cpu = {name: [] for name, _ in commands}
        memory = {name: 0 for name, _ in commands}
        for round_number in range(args.runs):
            turn = round_number % len(commands)
            for name, argv in commands[turn:] + commands[:turn]:
                code, elapsed, used, rss = measure(argv, tree, env, os.path.join(work, "time.txt"))
                if code not in (0, 1) or (name.endswith("001 F") and code != 0):
                    sys.exit("%s failed with exit code %d" % (name, code))
                times[name].append(elapsed)
                cpu[name].append(used)
                memory[name] = max(memory[name], rss)

        size_mib = os.path.getsize(log) / (1 << 20)
        bulletin = os.path.join(tree, "C", "WC30", "DISP", "HELLO9.BBS")
        print("\n%s log: %d lines, %.1f MiB, bulletin %.1f MiB, %d runs each, in turns"
              % (kind, lines, size_mib, os.path.getsize(bulletin) / (1 << 20), args.runs))
        print("  %-16s %10s %10s %12s %12s" % ("command", "median ms", "min ms", "median CPU ms",
                                               "peak MiB"))
        medians = {}
        for name, _ in commands:
            medians[name] = statistics.median(times[name])
            print("  %-16s %10.1f %10.1f %12.0f %12.2f"
                  % (name, medians[name] * 1000, min(times[name]) * 1000,
                     statistics.median(cpu[name]) * 1000, memory[name] / 1024))
        for name in baselines:
            print("  %s / grep -c = %.2f   / wc -l = %.2f"
                  % (name.split(" 001")[0], medians[name] / medians["grep -c"],
                     medians[name] / medians["wc -l"]))
        to_grep = medians["vantorun 001 F"] / medians["grep -c"]
        to_wc = medians["vantorun 001 F"] / medians["wc -l"]
        peak = memory["vantorun 001 F"] / 1024
        print("  vantorun / grep -c = %.2f   vantorun / wc -l = %.2f" % (to_grep, to_wc))
        programs = [vantorun] + [os.path.abspath(binary) for binary in args.baseline]
        pane = times_in_a_pane(programs, tree, env, args.runs, work)
        if pane is None:
            print("  on a terminal: not measured (no tmux)")
        for name, pane_times in zip(["vantorun"] + [b.split(" 001")[0] for b in baselines],
                                    pane or []):
            median = {key: statistics.median(values) for key, values in pane_times.items()}
            # Each run on the terminal over the run without one just after
            # it: steadier than the ratio of the medians when the load of
            # the machine changes during the rounds.
            paired = statistics.median(
                on / off for on, off in zip(pane_times["terminal"], pane_times["alone"]))
            print("  %s in a tmux pane, in turns: on its terminal %.1f ms, without one %.1f ms:"
                  " %.2f, run by run %.2f (goal <= 1.2); processor time %.1f ms and %.1f ms: %.2f"
                  % (name, median["terminal"] * 1000, median["alone"] * 1000,
                     median["terminal"] / median["alone"], paired, median["terminal cpu"] * 1000,
                     median["alone cpu"] * 1000, median["terminal cpu"] / median["alone cpu"]))
        met = to_grep <= GOAL_RATIO[kind] and peak < GOAL_MEMORY_MIB
        print("  goal (<= %.1f x grep -c, < %.0f MiB): %s"
              % (GOAL_RATIO[kind], GOAL_MEMORY_MIB, "met" if met else "MISSED"))
    # The figures are the result; a missed goal is reported above, not as a failure.
    return 0


if __name__ == "__main__":
    sys.exit(main())
