"""The benchmark's result table: the measured times and memory, the ratios against the peers
with their targets and a PASS or MISS each, rendered for the terminal and as markdown."""

MIB = 1 << 20


def verdict(value, limit, strict=False, applies=True):
    if not applies:
        return "n/a"
    ok = value < limit if strict else value <= limit
    return "PASS" if ok else "MISS"


class Table:
    def __init__(self):
        self.rows = []  # (measure, value, target, result)

    def add(self, measure, value, target="", result=""):
        self.rows.append((measure, value, target, result))

    def misses(self):
        return [r[0] for r in self.rows if r[3] == "MISS"]

    def text(self):
        widths = [max(len(r[i]) for r in self.rows + [("Measure", "Value", "Target", "Result")])
                  for i in range(4)]
        lines = []
        for row in [("Measure", "Value", "Target", "Result")] + self.rows:
            lines.append("  ".join(cell.ljust(w) for cell, w in zip(row, widths)).rstrip())
            if len(lines) == 1:
                lines.append("  ".join("-" * w for w in widths))
        return "\n".join(lines)

    def markdown(self):
        lines = ["| Measure | Value | Target | Result |", "|---|---:|---|---|"]
        for row in self.rows:
            lines.append("| " + " | ".join(cell.replace("|", "\\|") for cell in row) + " |")
        return "\n".join(lines)


def seconds(s):
    return "%.3f s" % s


def ratio(r):
    return "%.3f" % r


def mib(n):
    return "%.1f MiB" % (n / MIB)


def size_text(n):
    return "%g GiB" % (n / (1 << 30)) if n >= 1 << 30 else "%.0f MiB" % (n / MIB)


def build_table(m, cores):
    """m: the figures of one run (see run-benchmarks); cores: the processors zond may use."""
    t = Table()
    many = cores >= 4
    jall = "zond unpack -j %d" % cores
    for key, label in [("zond-j1", "zond unpack -j 1"), ("zond-jall", jall),
                       ("bsdtar", "bsdtar -xf (zip)"), ("unzip", "unzip -q (zip)"),
                       ("cp", "cp -r (floor)")]:
        t.add(label, seconds(m["time"][key]))
    bsdtar, cp = m["time"]["bsdtar"], m["time"]["cp"]
    r1 = m["time"]["zond-j1"] / bsdtar
    rall = m["time"]["zond-jall"] / bsdtar
    rcp = m["time"]["zond-jall"] / cp
    t.add("zond -j 1 / bsdtar", ratio(r1), "<= 0.8", verdict(r1, 0.8))
    note = "" if many else " (needs >= 4 cores)"
    t.add("zond -j %d / bsdtar" % cores, ratio(rall), "<= 0.333" + note,
          verdict(rall, 1 / 3, applies=many))
    t.add("zond -j %d / cp -r" % cores, ratio(rcp), "<= 2" + note, verdict(rcp, 2, applies=many))
    t.add("zond -j 1 / unzip", ratio(m["time"]["zond-j1"] / m["time"]["unzip"]))
    if "candidate-j1" in m["time"]:
        # A proposed change measured in the same runs: figures for comparison, no target.
        for key, label in [("candidate-j1", "candidate -j 1"), ("candidate-jall", "candidate -j %d" % cores)]:
            t.add(label, seconds(m["time"][key]))
            t.add(label + " / bsdtar", ratio(m["time"][key] / bsdtar))
    big = size_text(m["big_size"])
    for key, label in [("big-compressed", "peak memory, %s compressed entry" % big),
                       ("big-stored", "peak memory, %s stored entry" % big)]:
        rss = m["memory"][key]
        t.add(label, mib(rss), "< 64 MiB", verdict(rss, 64 * MIB, strict=True))
    t.add("zond list, %d entries, %d names" % (m["list_entries"], m["name_lines"]),
          seconds(m["list"]), "< 1 s", verdict(m["list"], 1.0, strict=True))
    if m.get("candidate_list") is not None:
        t.add("candidate list", seconds(m["candidate_list"]))
    t.add("peak memory, zond list", mib(m["list_rss"]))
    rh = m["time"]["harvest"] / m["time"]["zond-jall"]
    t.add("zond names harvest, half the names (%d unknown): %d found, %d right" % (
        m["harvest_unknown"], m["harvest_found"], m["harvest_real"]), seconds(m["time"]["harvest"]))
    t.add("zond names harvest / %s" % jall, ratio(rh), "<= 2", verdict(rh, 2))
    t.add("peak memory, zond names harvest", mib(m["harvest_rss"]))
    t.add("zond names check, %d lines, %d entries" % (m["name_lines"], m["list_entries"]),
          seconds(m["names_check"]), "< 1 s", verdict(m["names_check"], 1.0, strict=True))
    for name, ok in m["checks"]:
        t.add("check: " + name, "equal" if ok else "DIFFERENT", "equal", "PASS" if ok else "MISS")
    return t
