"""The window's unpack run under Wine, timed from outside, against zond.exe unpack -j 1 in the
same Wine prefix: an archive of many small entries (where showing each entry costs most).

The window's time runs from pressing Open in its real dialog to its success box, as
build/.../gui_unpack_timer.exe sees it from its own process; zond.exe's is the wall time of the
command less that of `zond.exe --version` (a Wine start). Both outputs are checked against the
source tree."""

import os
import random
import shutil
import subprocess

import measure
import prepare
import workload
from measure import log

SMALL_ENTRIES = 20_000


def build_win32(repo, build_dir):
    log("building the Windows programs (win32 preset) in %s" % build_dir)
    measure.run_checked(["cmake", "--preset", "win32", "-B", build_dir], cwd=repo)
    measure.run_checked(["cmake", "--build", build_dir, "--parallel", "8", "--target", "HalvornZondUnpacker", "DulmLib",
                         "zond", "gui_unpack_timer"], cwd=repo)
    return os.path.join(build_dir, "bin")


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine_output(repo, argv):
    """Runs a Windows program through scripts/wine-run; its standard output."""
    done = measure.run_checked([os.path.join(repo, "scripts", "wine-run")] + argv, stdout=subprocess.PIPE)
    return done.stdout.decode(errors="replace")


def wine_timed(repo, argv):
    return measure.timed([os.path.join(repo, "scripts", "wine-run")] + argv)


def run(repo, work_root, zond, runs, scale, build_dir):
    """Returns ({key: median seconds}, {key: all runs}, checks)."""
    bin_dir = build_win32(repo, build_dir)
    root = os.path.join(work_root, "wine-window")
    measure.remove(root)
    tree, app = os.path.join(root, "tree"), os.path.join(root, "app")
    os.makedirs(os.path.join(app, "Projects"))
    count = max(100, int(SMALL_ENTRIES * scale))
    log("making %d small files and their archive" % count)
    workload.make_small_tree(tree, random.Random(20000), count, prepare.hasher(zond))
    archive = os.path.join(root, "small.zond")
    names = os.path.join(app, "Projects", "FileNames.list")
    measure.run_checked([zond, "pack", tree, "-o", archive, "--names-out", names, "--level", "6"])
    for name in ["HalvornZondUnpacker.exe", "DulmLib.dll", "zond.exe"]:
        shutil.copy(os.path.join(bin_dir, name), app)
    exe, zond_exe = os.path.join(app, "HalvornZondUnpacker.exe"), os.path.join(app, "zond.exe")
    timer = os.path.join(bin_dir, "gui_unpack_timer.exe")
    window_out, zond_out = os.path.join(root, "small"), os.path.join(root, "zond-out")

    times = {"window": [], "zond.exe -j1": [], "wine start": []}
    checks = []
    for i in range(runs):
        measure.remove(window_out)
        measure.settle()
        times["window"].append(float(wine_output(repo, [timer, windows_path(archive),
                                                        windows_path(exe)]).split()[-1]))
        if i == runs - 1:
            checks.append(("window tree = source tree", measure.same_tree(tree, window_out)[0]))
        measure.remove(window_out)
        measure.remove(zond_out)
        measure.settle()
        times["zond.exe -j1"].append(wine_timed(repo, [zond_exe, "unpack", windows_path(archive), "-j", "1",
                                                       "-q", "-o", windows_path(zond_out)]))
        if i == runs - 1:
            checks.append(("zond.exe tree = source tree", measure.same_tree(tree, zond_out)[0]))
        measure.remove(zond_out)
        times["wine start"].append(wine_timed(repo, [zond_exe, "--version"]))
        log("  run %d: window %.2f s, zond.exe -j 1 %.2f s, a Wine start %.2f s" % (
            i + 1, times["window"][-1], times["zond.exe -j1"][-1], times["wine start"][-1]))
    measure.remove(root)
    medians = {k: sorted(v)[len(v) // 2] for k, v in times.items()}
    # Less a Wine start only where that start is small next to the run (a tiny --scale).
    zond_time, start = medians["zond.exe -j1"], medians["wine start"]
    medians["zond.exe -j1 net"] = zond_time - start if zond_time > 2 * start else zond_time
    medians["entries"] = count
    return medians, times, checks
