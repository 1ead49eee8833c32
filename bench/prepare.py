"""Prepares the benchmark's workloads in the work folder: the input trees (made once, or
reused from a kept folder made with the same settings), the archives that zond packs from them
and a zip of each unpack workload, and the counts that describe them."""

import json
import os
import random
import shutil
import subprocess
import sys
import threading
import time
import zipfile

import measure
import workload

GIB = workload.GIB


class Workload:
    """One tree that every command unpacks: its key names its files in the work folder
    (KEY.zond, KEY.names, KEY.zip), its label the table's rows."""

    def __init__(self, key, label, tree, level):
        self.key = key
        self.label = label
        self.tree = tree
        self.level = level


class Work:
    """The paths of the work folder."""

    def __init__(self, root, level=6):
        self.root = root
        self.src = os.path.join(root, "src")
        self.workloads = [
            Workload("level6", "mixed, level %d" % level, os.path.join(self.src, "main"), level),
            Workload("level9", "code, level 9", os.path.join(self.src, "code9"), 9),
            Workload("manual", "small files", os.path.join(self.src, "manual"), level),
        ]
        self.big = {"big-compressed": os.path.join(self.src, "big-compressed"),
                    "big-stored": os.path.join(self.src, "big-stored")}
        self.names_tree = os.path.join(self.src, "names")
        self.stamp = os.path.join(self.src, "settings.json")
        self.out = os.path.join(root, "out")

    def path(self, name):
        return os.path.join(self.root, name)

    def workload(self, key):
        return next(w for w in self.workloads if w.key == key)


def check_space(work, scale):
    tree = (1.15 + 0.25 + 0.05) * GIB * scale
    big = GIB * min(1.0, scale)
    need = tree * 8 + big * 4.5 + 0.5 * GIB
    os.makedirs(work.root, exist_ok=True)
    free = shutil.disk_usage(work.root).free
    measure.log("work folder %s: %.1f GiB free, about %.1f GiB needed" % (work.root, free / GIB, need / GIB))
    if free < need:
        sys.exit("run-benchmarks: not enough free space in %s" % work.root)


def hasher(zond):
    def hash_names(names):
        done = measure.run_checked([zond, "hash"], input="\n".join(names).encode() + b"\n",
                                   stdout=subprocess.PIPE)
        return [line.split(b"\t", 1)[0] for line in done.stdout.splitlines()]
    return hash_names


def make_inputs(work, args, zond):
    settings = {"scale": args.scale, "version": 3}
    if args.reuse and os.path.exists(work.stamp):
        with open(work.stamp) as f:
            if json.load(f) == settings:
                measure.log("reusing the input trees in %s" % work.src)
                return
    measure.remove(work.src)
    rng = random.Random(20261222)
    hash_names = hasher(zond)
    count = max(100, int(10000 * args.scale))
    measure.log("generating the mixed tree (%d files)" % count)
    files, size = workload.make_mixed_tree(work.workload("level6").tree, rng, count,
                                           int(1.15 * GIB * args.scale),
                                           max(2, int(8 * args.scale)), hash_names)
    measure.log("  %d files, %.2f GiB" % (files, size / GIB))
    count = max(100, int(1300 * args.scale))
    measure.log("generating the code tree (%d files)" % count)
    files, size = workload.make_mixed_tree(work.workload("level9").tree, rng, count,
                                           int(0.25 * GIB * args.scale),
                                           max(2, int(4 * args.scale)), hash_names, code=True)
    measure.log("  %d files, %.2f GiB" % (files, size / GIB))
    count = max(100, int(20000 * min(1.0, args.scale)))
    measure.log("generating the manual tree (%d small files)" % count)
    files, size = workload.make_manual_tree(work.workload("manual").tree, rng, count, hash_names)
    measure.log("  %d files, %.3f GiB" % (files, size / GIB))
    big = int(GIB * min(1.0, args.scale))
    for key, root in work.big.items():
        measure.log("generating %s (one file of %d bytes)" % (key, big))
        workload.make_single_file(root, "blob.bin", big, key == "big-compressed", rng)
    small = max(100, int(65535 * min(1.0, args.scale)))
    measure.log("generating the name tree (%d small files)" % small)
    workload.make_small_tree(work.names_tree, rng, small, hash_names)
    with open(work.stamp, "w") as f:
        json.dump(settings, f)


def pack_all(work, args, zond):
    """Packs every archive and the zip at once (each its own process); returns their times."""
    level = str(args.level)
    jobs = {
        "zond pack (names)": ([zond, "pack", work.names_tree, "-o", work.path("names.zond"),
                               "--level", level, "--names-out", work.path("names.names")], None),
    }
    for w in work.workloads:
        zip_path = work.path(w.key + ".zip")
        if os.path.exists(zip_path):
            os.remove(zip_path)
        jobs["zond pack (%s)" % w.key] = ([zond, "pack", w.tree, "-o", work.path(w.key + ".zond"),
                                           "--level", str(w.level),
                                           "--names-out", work.path(w.key + ".names")], None)
        jobs["zip -r (%s)" % w.key] = (["zip", "-q", "-r", "-D", "-%d" % w.level, zip_path, "."],
                                       w.tree)
    for key, root in work.big.items():
        jobs["zond pack (%s)" % key] = ([zond, "pack", root, "-o", work.path(key + ".zond"),
                                         "--level", level, "--names-out", work.path(key + ".names")],
                                        None)
    measure.log("packing %d archives in parallel" % len(jobs))
    times, failed = {}, []

    def run(key, argv, cwd):
        t0 = time.perf_counter()
        done = subprocess.run(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        times[key] = time.perf_counter() - t0
        if done.returncode != 0:
            failed.append("%s: %s" % (key, done.stderr.decode(errors="replace").strip()[-2000:]))
    threads = [threading.Thread(target=run, args=(key,) + job) for key, job in jobs.items()]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if failed:
        raise measure.CommandFailed("\n".join(failed))
    for key, seconds in times.items():
        measure.log("  %-28s %7.2f s" % (key, seconds))
    return times


def describe_archive(work, zond, w):
    """Counts of one workload's archive and of its zip: entries, compressed ones, bytes."""
    done = measure.run_checked([zond, "list", work.path(w.key + ".zond"), "--json", "--names",
                                work.path(w.key + ".names")], stdout=subprocess.PIPE)
    entries = json.loads(done.stdout)["entries"]
    with zipfile.ZipFile(work.path(w.key + ".zip")) as z:
        infos = [i for i in z.infolist() if not i.is_dir()]
    return {
        "entries": len(entries),
        "compressed": sum(1 for e in entries if e["compressed"]),
        "size": sum(e["size"] for e in entries),
        "over_50mb": sum(1 for e in entries if e["size"] > 50_000_000),
        "compressed_size": sum(e["size"] for e in entries if e["compressed"]),
        "archive_bytes": os.path.getsize(work.path(w.key + ".zond")),
        "zip_entries": len(infos),
        "zip_deflated": sum(1 for i in infos if i.compress_type == zipfile.ZIP_DEFLATED),
        "zip_bytes": os.path.getsize(work.path(w.key + ".zip")),
    }
