"""Where `zond unpack` spends its time, per workload, on one worker and on all cores: the
program's own counters (ZOND_STAGE_TIMES), the process's user and system time
(/usr/bin/time) and its system calls (strace -c -f), each the median of a few runs into fresh
output folders. Written as markdown tables."""

import os
import re
import statistics
import subprocess

import measure

# How many system calls of each run to show (the most time first).
TOP_CALLS = 8


def stage_run(argv):
    """(stage -> (seconds, count), wall, user, system) of one run with the counters on."""
    env = dict(os.environ, ZOND_STAGE_TIMES="1")
    done = subprocess.run(["/usr/bin/time", "-f", "TIMES %e %U %S"] + argv, env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    text = done.stderr.decode(errors="replace")
    if done.returncode != 0:
        raise measure.CommandFailed("%s exited %d: %s" % (" ".join(argv), done.returncode, text[-2000:]))
    stages, times = {}, None
    for line in text.splitlines():
        m = re.match(r"^(.+?)\s+([\d.]+) s\s+(\d+)$", line)
        if m:
            stages[m.group(1).strip()] = (float(m.group(2)), int(m.group(3)))
        elif line.startswith("TIMES "):
            times = [float(x) for x in line.split()[1:]]
    return stages, times


def strace_run(argv, out):
    """The rows of strace -c -f of one run: (calls, errors, seconds, name), the most time first."""
    summary = out + ".strace"
    measure.run_checked(["strace", "-c", "-f", "-o", summary] + argv)
    rows = []
    for line in open(summary):
        parts = line.split()
        if len(parts) >= 5 and re.match(r"^[\d.]+$", parts[0]) and parts[-1] != "total":
            errors = int(parts[4]) if len(parts) == 6 else 0
            rows.append((int(parts[3]), errors, float(parts[1]), parts[-1]))
    os.remove(summary)
    return sorted(rows, key=lambda r: -r[2])


def one(work, zond, w, jobs, runs):
    archive, names = work.path(w.key + ".zond"), work.path(w.key + ".names")
    out = os.path.join(work.out, "breakdown")
    results = []
    for _ in range(runs):
        measure.remove(out)
        os.makedirs(out)
        measure.settle()
        results.append(stage_run([zond, "unpack", archive, "--names", names, "-q", "-o", out] + jobs))
    measure.remove(out)
    os.makedirs(out)
    measure.settle()
    calls = strace_run([zond, "unpack", archive, "--names", names, "-q", "-o", out] + jobs, out)
    measure.remove(out)
    stages = {}
    for name in results[0][0]:
        stages[name] = (statistics.median(r[0][name][0] for r in results), results[0][0][name][1])
    times = [statistics.median(r[1][i] for r in results) for i in range(3)]
    return stages, times, calls


def breakdown(work, zond, cores, runs=3):
    """The markdown text of the breakdown of every workload."""
    measure.log("breakdown: counters, /usr/bin/time and strace of zond unpack")
    lines = []
    for w in work.workloads:
        measure.warm([work.path(w.key + ".zond")])
        for label, jobs in [("-j 1", ["-j", "1"]), ("-j %d" % cores, [])]:
            stages, (wall, user, system), calls = one(work, zond, w, jobs, runs)
            lines.append("#### %s, zond unpack %s: %.3f s wall, %.3f s user, %.3f s system" % (
                w.key, label, wall, user, system))
            lines.append("")
            lines.append("| Stage (thread-seconds, median of %d) | Seconds | Count |" % runs)
            lines.append("|---|---:|---:|")
            for name, (seconds, count) in stages.items():
                if seconds >= 0.0005 or name.startswith("run"):
                    lines.append("| %s | %.4f | %d |" % (name, seconds, count))
            lines.append("")
            lines.append("System calls (strace -c -f, one run; its tracing slows every call): " + "; ".join(
                "%s %d%s %.3f s" % (name, n, " (%d failed)" % e if e else "", s)
                for n, e, s, name in calls[:TOP_CALLS]) + ".")
            lines.append("")
            measure.log("  %s %s: %.3f s wall" % (w.key, label, wall))
    return "\n".join(lines)
