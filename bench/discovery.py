"""The discovery workload of the benchmark: names found for real game data that nobody here
wrote. Debian's game data packages (neverball-data, pingus-data, wesnoth-1.16-data) are
installed when missing and the games' programs unpacked from their packages into the work
folder (read with --from; installing them would add campaigns to the trees), each tree packed with
`zond pack`, and `zond names harvest` run from an empty name base and from a fixed random
tenth of the packed names, with and without the game's program as a source; the names found
are scored against the packed list (named: right names of unknown entries; wrong: names that
are not the entry's). Then `zond names guess` of one 6-character slot over [a-z0-9_-] between a
known folder and extension against 5,000 unknown hashes. Prints a table with PASS or MISS per
target."""

import os
import random
import shutil
import subprocess

import measure
from measure import log

MIB = 1 << 20
# (tree, data package, the folder it installs, the game's program package and its program)
GAMES = [
    ("neverball", "neverball-data", "/usr/share/games/neverball", "neverball", "usr/games/neverball"),
    ("pingus", "pingus-data", "/usr/share/games/pingus", "pingus", "usr/lib/games/pingus/pingus"),
    ("wesnoth", "wesnoth-1.16-data", "/usr/share/games/wesnoth/1.16", "wesnoth-1.16-core", "usr/games/wesnoth-1.16"),
]
TARGET_EMPTY = 0.60      # named from an empty name base
TARGET_TENTH = 0.90      # named from a tenth known
TARGET_WRONG = 0.005     # wrong among the names found
TARGET_SECONDS = 10.0
TARGET_MIB = 512
GUESS_UNKNOWN = 5000
GUESS_SECONDS = 5.0
SEED = 18


def name_hash(name):
    """The name hash: 32-bit FNV-1a over ".\\" and the name's bytes."""
    h = 2166136261
    for b in b".\\" + name.encode("utf-8", "surrogateescape"):
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def install(packages):
    missing = [p for p in packages
               if subprocess.run(["dpkg", "-s", p], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode]
    if not missing:
        return
    log("installing %s" % " ".join(missing))
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    measure.run_checked(["apt-get", "install", "-y", "-q", "--no-install-recommends"] + missing, env=env)


def unpacked_program(package, program, work):
    """The game's program, unpacked from its package (downloaded, not installed) under work."""
    folder = os.path.join(work, "programs", package)
    path = os.path.join(folder, program)
    if os.path.exists(path):
        return path
    os.makedirs(folder, exist_ok=True)
    measure.run_checked(["apt-get", "download", package], cwd=folder)
    deb = [f for f in os.listdir(folder) if f.endswith(".deb")][0]
    measure.run_checked(["dpkg-deb", "-x", os.path.join(folder, deb), folder])
    return path


def packable_tree(source, work):
    """A copy of the tree (hard links) without the later file of each pair whose names share a
    hash (pack refuses them; a real tree may hold such a pair) nor symbolic links."""
    tree = os.path.join(work, "tree")
    shutil.rmtree(tree, ignore_errors=True)
    seen = {}
    dropped = []
    for folder, dirs, files in os.walk(source):
        dirs.sort()
        for f in sorted(files):
            path = os.path.join(folder, f)
            if os.path.islink(path):
                continue
            name = os.path.relpath(path, source).replace(os.sep, "/")
            h = name_hash(name)
            if h in seen:
                dropped.append(name)
                continue
            seen[h] = name
            target = os.path.join(tree, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            try:
                os.link(path, target)
            except OSError:
                shutil.copy2(path, target)
    return tree, dropped


def lines_of(path):
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        return [line.rstrip("\n") for line in f if line.strip()]


def write_lines(path, lines):
    with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.writelines(line + "\n" for line in lines)


def harvest(zond, archive, start, program, work, key):
    found = os.path.join(work, key + ".found")
    argv = [zond, "names", "harvest", archive, "--names", start, "-o", found, "-q",
            "--doubtful", os.path.join(work, key + ".doubtful")]
    if program:
        argv += ["--from", program]
    rss, seconds = measure.peak_memory(argv)
    return lines_of(found), rss, seconds


def guess_run(zond, work, archive, packed):
    """names guess of {a-z0-9_-:6} between the folder holding most names and its commonest
    extension, against GUESS_UNKNOWN unknown hashes (the rest of the names known)."""
    rng = random.Random(SEED)
    unknown = set(rng.sample(sorted(packed), GUESS_UNKNOWN))
    base = os.path.join(work, "guess.list")
    write_lines(base, sorted(set(packed) - unknown))
    folders = {}
    for name in packed:
        if "/" in name and "." in name.rsplit("/", 1)[1]:
            folder, file = name.rsplit("/", 1)
            folders.setdefault(folder, []).append(file.rsplit(".", 1)[1])
    folder = max(folders, key=lambda f: len(folders[f]))
    ext = max(set(folders[folder]), key=folders[folder].count)
    pattern = "%s/{a-z0-9_-:6}.%s" % (folder, ext)
    found = os.path.join(work, "guess.found")
    seconds = measure.timed([zond, "names", "guess", archive, "--names", base, "--pattern", pattern,
                             "-o", found, "-q"])
    return pattern, seconds


def run(work, zond, runs=1):
    """(markdown lines, misses) of the discovery workload."""
    install([g[1] for g in GAMES])
    work = os.path.join(work, "discovery")
    os.makedirs(work, exist_ok=True)
    rows = []
    misses = []
    guess = None
    for tree_name, _, source, package, program in GAMES:
        program = unpacked_program(package, program, work)
        log("discovery: packing %s" % source)
        tree, dropped = packable_tree(source, work)
        archive = os.path.join(work, tree_name + ".zond")
        packed_list = os.path.join(work, tree_name + ".names")
        measure.run_checked([zond, "pack", tree, "-o", archive, "--names-out", packed_list, "-q"])
        shutil.rmtree(tree)
        packed = set(lines_of(packed_list))
        empty = os.path.join(work, "empty.list")
        write_lines(empty, [])
        tenth = os.path.join(work, tree_name + ".tenth")
        write_lines(tenth, random.Random(SEED).sample(sorted(packed), len(packed) // 10))
        for start_name, start, target in (("empty", empty, TARGET_EMPTY), ("a tenth", tenth, TARGET_TENTH)):
            known = set(lines_of(start))
            for with_program in (False, True):
                key = "%s-%s-%s" % (tree_name, start_name.replace(" ", ""), "from" if with_program else "data")
                log("discovery: %s from %s%s" % (tree_name, start_name, " with --from the program" if with_program else ""))
                times = []
                for _ in range(runs):
                    found, rss, seconds = harvest(zond, archive, start, program if with_program else None, work, key)
                    times.append(seconds)
                seconds = sorted(times)[len(times) // 2]
                unknown = packed - known
                right = len(set(found) & unknown)
                wrong = len(set(found) - packed)
                share = right / max(1, len(unknown))
                wrong_share = wrong / max(1, len(found))
                applies = not with_program
                cells = [
                    tree_name, start_name, "yes" if with_program else "no",
                    "%d of %d (%.1f%%)" % (right, len(unknown), 100 * share),
                    verdict(share >= target, applies),
                    "%d (%.2f%%)" % (wrong, 100 * wrong_share), verdict(wrong_share <= TARGET_WRONG, True),
                    "%.2f s" % seconds, verdict(seconds < TARGET_SECONDS, True),
                    "%.0f MiB" % (rss / MIB), verdict(rss < TARGET_MIB * MIB, True),
                ]
                rows.append(cells)
                misses += ["discovery %s %s %s" % (tree_name, start_name, c) for c in cells if c == "MISS"]
        if dropped:
            rows.append([tree_name, "(left out of the pack: %s)" % ", ".join(dropped)] + [""] * 9)
        if tree_name == "wesnoth":
            guess = guess_run(zond, work, archive, packed)
    header = ["Tree", "Start", "--from program", "Named", "target", "Wrong", "<= 0.5%", "Time", "< 10 s",
              "Peak memory", "< 512 MiB"]
    lines = ["Discovery (`zond names harvest`, median of %d runs; named of the unknown entries, "
             "wrong of the names found; targets apply to the data alone):" % runs,
             "| " + " | ".join(header) + " |", "|---|---|---|" + "---:|---|" * 4]
    lines += ["| " + " | ".join(r) + " |" for r in rows]
    if guess:
        pattern, seconds = guess
        ok = seconds < GUESS_SECONDS
        lines += ["", "| `zond names guess --pattern '%s'` (3,010,936,384 candidates, %d unknown hashes) | %.2f s | < %.0f s | %s |"
                  % (pattern, GUESS_UNKNOWN, seconds, GUESS_SECONDS, "PASS" if ok else "MISS")]
        if not ok:
            misses.append("discovery guess %.2f s" % seconds)
    return lines, misses


def verdict(ok, applies):
    if not applies:
        return "n/a"
    return "PASS" if ok else "MISS"
