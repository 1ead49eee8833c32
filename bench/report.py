"""The benchmark's result tables: the measured times of each workload, the ratios against the
peers and the floors with their targets and a PASS or MISS each, the memory and listing
figures; rendered for the terminal and as markdown, and the target ratios drawn as a chart."""

MIB = 1 << 20
# The inflater whose in-memory time is the compute floor of the targets.
FAST_INFLATER = "isal"


def verdict(value, limit, strict=False, applies=True):
    if not applies:
        return "n/a"
    ok = value < limit if strict else value <= limit
    return "PASS" if ok else "MISS"


class Table:
    """Rows of cells under a header; a cell that ends in MISS is a missed target."""

    def __init__(self, header):
        self.header = header
        self.rows = []

    def add(self, *cells):
        self.rows.append([str(c) for c in cells] + [""] * (len(self.header) - len(cells)))

    def misses(self):
        return ["%s (%s)" % (row[0], self.header[i]) for row in self.rows
                for i, cell in enumerate(row) if i > 0 and cell.endswith("MISS")]

    def text(self):
        everything = [self.header] + self.rows
        widths = [max(len(r[i]) for r in everything) for i in range(len(self.header))]
        lines = []
        for row in everything:
            lines.append("  ".join(cell.ljust(w) for cell, w in zip(row, widths)).rstrip())
            if len(lines) == 1:
                lines.append("  ".join("-" * w for w in widths))
        return "\n".join(lines)

    def markdown(self):
        align = ["---" if h in ("Target", "Result") else "---:" for h in self.header[1:]]
        lines = ["| " + " | ".join(self.header) + " |", "|---|" + "|".join(align) + "|"]
        for row in self.rows:
            lines.append("| " + " | ".join(cell.replace("|", "\\|") for cell in row) + " |")
        return "\n".join(lines)


def seconds(s):
    return "%.3f s" % s


def mib(n):
    return "%.1f MiB" % (n / MIB)


def size_text(n):
    return "%g GiB" % (n / (1 << 30)) if n >= 1 << 30 else "%.0f MiB" % (n / MIB)


def command_rows(cores):
    """(key in the figures, label) of every timed command of a workload."""
    return [("zond-j1", "zond unpack -j 1"), ("zond-jall", "zond unpack -j %d" % cores),
            ("candidate-j1", "candidate -j 1"), ("candidate-jall", "candidate -j %d" % cores),
            ("bsdtar", "bsdtar -xf (zip)"), ("unzip", "unzip -q (zip)"), ("cp", "cp -r"),
            ("write-1", "write floor, 1 thread"), ("write-%d" % cores, "write floor, %d threads" % cores),
            ("floor-" + FAST_INFLATER, "compute floor (%s in memory, 1 core), in turn" % FAST_INFLATER),
            ("harvest", "zond names harvest (half the names)")]


class Ratio:
    """A ratio of two figures of one workload, with its target where one applies."""

    def __init__(self, label, value, limit=None, workloads=None, note=""):
        self.label, self.value, self.limit, self.workloads, self.note = label, value, limit, workloads, note

    def cell(self, m, key, applies_here=True):
        v = self.value(m, key)
        if v is None:
            return ""
        if self.limit is None or not applies_here or (self.workloads and key not in self.workloads):
            return "%.3f" % v
        return "%.3f %s" % (v, verdict(v, self.limit))

    def target(self):
        if self.limit is None:
            return ""
        where = " (%s)" % ", ".join(self.workloads) if self.workloads else ""
        return "<= %.3g%s%s" % (self.limit, where, self.note)


def time_of(m, key, what):
    if what.startswith("inflate-"):
        return m["inflate"][key].get(what[len("inflate-"):])
    return m["time"][key].get(what)


def ratios(cores):
    """The issue's targets first, then today's, then figures for comparison only."""
    # The compute floor of the targets: timed in turn with zond (floor-isal).
    jall, fast = "zond-jall", "floor-" + FAST_INFLATER

    def over(a, b):
        def value(m, key):
            x, y = time_of(m, key, a), time_of(m, key, b)
            return x / y if x is not None and y else None
        return value
    many = "" if cores >= 4 else " (needs >= 4 cores)"
    both = ["level6", "level9"]
    return [
        Ratio("zond -j 1 / bsdtar", over("zond-j1", "bsdtar"), 0.45, both),
        Ratio("zond -j 1 / compute floor (%s)" % FAST_INFLATER, over("zond-j1", fast), 1.15, both),
        Ratio("zond -j %d / write floor, %d threads" % (cores, cores),
              over(jall, "write-%d" % cores), 2.0),
        Ratio("zond -j %d / zond -j 1" % cores, over(jall, "zond-j1"), 1.0),
        Ratio("zond -j 1 / write floor, 1 thread", over("zond-j1", "write-1")),
        Ratio("zond -j %d / bsdtar" % cores, over(jall, "bsdtar"), 1 / 3, ["level6"], many),
        Ratio("zond -j %d / cp -r" % cores, over(jall, "cp"), 2, ["level6"], many),
        Ratio("zond -j 1 / unzip", over("zond-j1", "unzip")),
        Ratio("zond names harvest / zond -j %d" % cores, over("harvest", jall), 2, ["level6"]),
        Ratio("zond -j 1 / zlib in memory", over("zond-j1", "inflate-zlib")),
        Ratio("candidate -j 1 / bsdtar", over("candidate-j1", "bsdtar")),
        Ratio("candidate -j 1 / compute floor (%s)" % FAST_INFLATER, over("candidate-j1", fast)),
        Ratio("candidate -j %d / write floor, %d threads" % (cores, cores),
              over("candidate-jall", "write-%d" % cores)),
        Ratio("candidate -j %d / zond -j %d" % (cores, cores), over("candidate-jall", jall)),
    ]


def build_tables(m, workloads, cores):
    """m: the figures of one run (see run-benchmarks); workloads: prepare.Workload list;
    cores: the processors zond may use."""
    keys = [w.key for w in workloads]
    times = Table(["Seconds"] + keys)
    for what, label in command_rows(cores):
        cells = [time_of(m, k, what) for k in keys]
        if any(c is not None for c in cells):
            times.add(label, *[seconds(c) if c is not None else "" for c in cells])
    for name in m["inflate"][keys[0]]:
        times.add("%s in memory, 1 core" % name, *[seconds(m["inflate"][k][name]) for k in keys])
    ratio_table = Table(["Ratio"] + keys + ["Target"])
    for r in ratios(cores):
        cells = [r.cell(m, k, applies_here=cores >= 4 or not r.note) for k in keys]
        if any(cells):
            ratio_table.add(r.label, *cells, r.target())
    other = Table(["Measure", "Value", "Target", "Result"])
    big = size_text(m["big_size"])
    for key, label in [("big-compressed", "peak memory, %s compressed entry" % big),
                       ("big-stored", "peak memory, %s stored entry" % big)]:
        rss = m["memory"][key]
        other.add(label, mib(rss), "< 64 MiB", verdict(rss, 64 * MIB, strict=True))
    other.add("peak memory, zond unpack -j %d of %s" % (cores, keys[0]), mib(m["parallel_rss"]),
              "< 512 MiB", verdict(m["parallel_rss"], 512 * MIB, strict=True))
    other.add("zond list, %d entries, %d names" % (m["list_entries"], m["name_lines"]),
              seconds(m["list"]), "< 1 s", verdict(m["list"], 1.0, strict=True))
    if m.get("candidate_list") is not None:
        other.add("candidate list", seconds(m["candidate_list"]))
    other.add("peak memory, zond list", mib(m["list_rss"]))
    other.add("zond names harvest of %s, half the names (%d unknown): names found, right" % (
        keys[0], m["harvest_unknown"]), "%d, %d" % (m["harvest_found"], m["harvest_real"]))
    other.add("peak memory, zond names harvest", mib(m["harvest_rss"]))
    other.add("zond names check, %d lines, %d entries" % (m["name_lines"], m["list_entries"]),
              seconds(m["names_check"]), "< 1 s", verdict(m["names_check"], 1.0, strict=True))
    for name, ok in m["checks"]:
        other.add("check: " + name, "equal" if ok else "DIFFERENT", "equal", "PASS" if ok else "MISS")
    return [times, ratio_table, other]


def check_chart_tool():
    try:
        import matplotlib  # noqa: F401
    except ImportError:
        raise SystemExit("run-benchmarks: python3-matplotlib is missing: run scripts/install-deps")


def draw_chart(m, workloads, cores, path):
    """The four target ratios of the unpacking, one panel each: a bar per workload where the
    target applies (green when met, red when missed) and the target as a dashed line."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    keys = [w.key for w in workloads]
    panels = ratios(cores)[:4]
    fig, axes = plt.subplots(2, 2, figsize=(10, 7))
    for ax, r in zip(axes.flat, panels):
        shown = [k for k in keys if not r.workloads or k in r.workloads]
        values = [r.value(m, k) or 0 for k in shown]
        colours = ["#3a7d44" if v <= r.limit else "#c0392b" for v in values]
        bars = ax.bar(shown, values, color=colours)
        ax.axhline(r.limit, color="black", linestyle="--", linewidth=1)
        ax.text(len(shown) - 0.5, r.limit, " target %.3g" % r.limit, va="bottom", ha="right", fontsize=8)
        for bar, v in zip(bars, values):
            ax.text(bar.get_x() + bar.get_width() / 2, v, "%.2f" % v, ha="center", va="bottom", fontsize=8)
        ax.set_title(r.label, fontsize=9)
        ax.set_ylim(0, max(values + [r.limit]) * 1.25)
    fig.suptitle("zond unpack: ratios against peers and floors (lower is better)", fontsize=10)
    fig.tight_layout()
    fig.savefig(path, dpi=100)
    plt.close(fig)
