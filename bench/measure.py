"""Runs commands for the benchmark: wall time of one run, the median of several runs taken in
turn with their peers, peak resident memory through /usr/bin/time -v, and the comparison of
two output trees."""

import os
import statistics
import subprocess
import time

_START = time.perf_counter()


def log(text):
    print("[%6.1f s] %s" % (time.perf_counter() - _START, text), flush=True)


class CommandFailed(Exception):
    pass


def run_checked(argv, **kwargs):
    """Runs argv to its end; raises CommandFailed with its standard error when it fails."""
    done = subprocess.run(argv, stdout=kwargs.pop("stdout", subprocess.DEVNULL),
                          stderr=subprocess.PIPE, **kwargs)
    if done.returncode != 0:
        raise CommandFailed("%s exited %d: %s" % (" ".join(argv), done.returncode,
                                                  done.stderr.decode(errors="replace").strip()[-2000:]))
    return done


def timed(argv):
    """Wall-clock seconds of one run of argv."""
    start = time.perf_counter()
    run_checked(argv)
    return time.perf_counter() - start


def self_timed(argv):
    """The seconds that argv measured itself and printed first (the floor programs time only
    their own phase, not the reading of their input)."""
    done = run_checked(argv, stdout=subprocess.PIPE)
    return float(done.stdout.split()[0])


def warm(paths):
    """Reads every file under the paths once, so the page cache holds them for every command."""
    for top in paths:
        walk = [(top, [], [""])] if os.path.isfile(top) else os.walk(top)
        for folder, _, files in walk:
            for name in files:
                with open(os.path.join(folder, name) if name else folder, "rb") as f:
                    while f.read(1 << 24):
                        pass


def settle():
    """Writes back what earlier runs left dirty, so no run pays for another's writes."""
    subprocess.run(["sync"], check=True)


class Contest:
    """Commands that each write one fresh output folder, run in turn `runs` times (A B C, A B C,
    ...) so that any drift of the machine touches all alike; the median time of each counts.
    `make(out)` gives a command's argv for the output folder `out`; `clock` times one run
    (`timed`, or `self_timed` for a program that times its own phase). Every output is removed
    right after its run (after `check(key, out)` on the last run), and the removal is written
    back before the next run starts, so no run pays for another's files."""

    def __init__(self, out_root, runs):
        self.out_root = out_root
        self.runs = runs
        self.entries = []  # (key, make)
        self.times = {}

    def add(self, key, make, clock=timed):
        self.entries.append((key, make, clock))
        self.times[key] = []

    def run(self, check, log):
        for run in range(self.runs):
            for key, make, clock in self.entries:
                out = os.path.join(self.out_root, "%s-%d" % (key, run))
                remove(out)
                os.makedirs(out)
                settle()
                seconds = clock(make(out))
                self.times[key].append(seconds)
                log("  run %d  %-10s %7.3f s" % (run + 1, key, seconds))
                if run == self.runs - 1:
                    check(key, out)
                remove(out)
        settle()

    def median(self, key):
        return statistics.median(self.times[key])


def remove(path):
    subprocess.run(["rm", "-rf", "--", path], check=True)


def peak_memory(argv):
    """(peak resident set in bytes, wall seconds) of one run of argv, from /usr/bin/time -v."""
    start = time.perf_counter()
    done = run_checked(["/usr/bin/time", "-v"] + argv)
    seconds = time.perf_counter() - start
    for line in done.stderr.decode(errors="replace").splitlines():
        if "Maximum resident set size (kbytes)" in line:
            return int(line.rsplit(":", 1)[1]) * 1024, seconds
    raise CommandFailed("/usr/bin/time -v printed no maximum resident set size")


def same_tree(a, b):
    """(True, "") when diff -r finds the trees equal, else (False, its first lines)."""
    done = subprocess.run(["diff", "-r", "-q", a, b], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    text = done.stdout.decode(errors="replace")
    return done.returncode == 0, "\n".join(text.splitlines()[:10])


def tree_stats(root):
    files = size = 0
    for folder, _, names in os.walk(root):
        for name in names:
            files += 1
            size += os.lstat(os.path.join(folder, name)).st_size
    return files, size
