#!/usr/bin/env python3
"""The speed table: each figure of `make bench` beside its reference and their ratio.

Usage: scripts/bench-summary.py FOLDER, where FOLDER holds the Google Benchmark JSON files and
terminal.json, window.json and report.json (scripts/bench-terminal.sh, bench-window.sh and
bench-report.sh with BENCH_JSON). The ratio is the figure to compare
between runs: a busy machine slows the work and its reference alike.
"""
import glob
import json
import os
import sys

# work, where the figure comes from, the reference, the goal.
ROWS = [
    ("one 367-day request, series and report into memory",
     ("bench", "BM_Request367Days"), ("bench", "BM_Request367Days_Reference"),
     "memcpy of the same bytes", "<= 30 us, within 10x"),
    ("series alone",
     ("bench", "BM_ComputeSeries367Days"), ("bench", "BM_ComputeSeries367Days_Reference"),
     "memcpy of the series", "<= 5 us"),
    ("PCX kit: one full-screen picture, 25 KB file",
     ("bench", "BM_DrawFullScreen"), ("bench", "BM_DrawFullScreen_Reference"),
     "plane bytes written without decoding", "<= 0.3 ms"),
    ("the 366-day chart, 1,628 drawing calls",
     ("bench", "BM_DrawChart367Days"), ("bench", "BM_DrawChart367Days_Reference"),
     "the same pixels set without the library", "<= 0.2 ms"),
    ("the 367-day chart as sixel: scaled to 640x400 and coded",
     ("bench", "BM_SixelChart367Days"), ("bench", "BM_SixelChart367Days_Reference"),
     "memcpy of the pixels and the bytes", "-"),
    ("Enter to the last byte of the chart in a pty, sixel",
     ("terminal", "chart_ms"), ("terminal", "chart_reference_ms"),
     "the same bytes through a pty", "<= 3 ms"),
    ("the opening picture as block symbols, 80x25 cells",
     ("bench", "BM_OpeningPictureSymbols"), ("bench", "BM_OpeningPictureSymbols_Reference"),
     "memcpy of the pixels and the bytes", "-"),
    ("start to the opening picture shown",
     ("terminal", "startup_ms"), ("terminal", "startup_reference_ms"),
     "cat of the same bytes in a pty", "<= 1.5x"),
    ("a 366-day --report, one process (pairwise ratio)",
     ("report", "report_ms"), ("report", "report_cat_ms"),
     "cat of the same bytes", "<= 1.2x"),
    ("the same with --chart",
     ("report", "chart_ms"), ("report", "report_cat_ms"),
     "cat of the report's bytes", "<= 5 ms"),
    ("window: start to the first frame (pairwise ratio)",
     ("window", "start_ms"), ("window", "dosbox_start_ms"),
     "DOSBox's first frame (its banner)", "<= 0.75x"),
    ("peak memory at the form, terminal host",
     ("terminal", "peak_mib"), ("terminal", "peak_reference_mib"),
     "cat in a pty", "<= 6 MiB"),
]

UNIT_NS = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}


def load(folder):
    figures = {"bench": {}, "terminal": {}, "window": {}, "report": {}}
    for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
        with open(path) as f:
            data = json.load(f)
        stem = os.path.basename(path)[:-len(".json")]
        if stem in ("terminal", "window", "report"):
            figures[stem] = data
            continue
        # The median of the repetitions where there are some, else the one run.
        for b in data.get("benchmarks", []):
            if b.get("run_type", "iteration") == "iteration":
                figures["bench"].setdefault(b["name"], b["real_time"] * UNIT_NS[b["time_unit"]])
        for b in data.get("benchmarks", []):
            if b.get("aggregate_name") == "median":
                figures["bench"][b["run_name"]] = b["real_time"] * UNIT_NS[b["time_unit"]]
    return figures


def nanoseconds(value):
    if value is None:
        return "-"
    for unit, scale in (("ms", 1e6), ("us", 1e3)):
        if value >= scale:
            return f"{value / scale:.3g} {unit}"
    return f"{value:.3g} ns"


def main():
    figures = load(sys.argv[1] if len(sys.argv) > 1 else ".")
    lines = [("work", "now", "reference", "ratio", "reference is", "goal")]
    for work, (source, name), (_, ref_name), ref_what, goal in ROWS:
        value = figures[source].get(name)
        reference = figures[source].get(ref_name)
        unit = " MiB" if name.endswith("_mib") else " ms" if name.endswith("_ms") else ""
        if source != "bench":
            now = "-" if value is None else f"{value:.1f}{unit}"
            ref = "-" if reference is None else f"{reference:.2f}{unit}"
        else:
            now, ref = nanoseconds(value), nanoseconds(reference)
        # The pair-by-pair ratio where the script took one, else the ratio of the medians.
        pairwise = {"startup_ms": "startup_ratio", "chart_ms": "chart_ratio",
                    "report_ms": "report_ratio", "start_ms": "start_ratio"}.get(name)
        if source != "bench" and pairwise in figures[source] and (source, name) != ("report", "chart_ms"):
            ratio = f"{figures[source][pairwise]:.2f}x"
        else:
            ratio = "-" if not value or not reference else f"{value / reference:.1f}x"
        lines.append((work, now, ref, ratio, ref_what, goal))
    widths = [max(len(row[i]) for row in lines) for i in range(len(lines[0]))]
    for i, row in enumerate(lines):
        print("| " + " | ".join(cell.ljust(widths[k]) for k, cell in enumerate(row)) + " |")
        if i == 0:
            print("|" + "|".join("-" * (w + 2) for w in widths) + "|")


if __name__ == "__main__":
    main()
