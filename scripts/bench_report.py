#!/usr/bin/env python3
"""The command line's report as whole processes, each beside cat of the same bytes, in turn.

Usage: bench_report.py path/to/biorhythm [json file]. A 366-day --report, and the same with
--chart, each spawned and reaped as a script's loop would (output to a file), paired run by run
with cat writing the report's bytes the same way.
"""
import json
import os
import sys
import tempfile
import time

from bench_pairs import alternate, compare, line

program = sys.argv[1]
json_path = sys.argv[2] if len(sys.argv) > 2 else ""
# Short processes: many pairs cost little and steady the median.
pairs = max(101, int(os.environ.get("BENCH_PAIRS", 15)))
request = ["--report", "Olga Smirnova", "12.5.1975", "1.1.2024", "31.12.2024"]
work = tempfile.mkdtemp(prefix="biorhythm-bench-report-")
out_path = os.path.join(work, "out")
report_path = os.path.join(work, "report.tab")
chart_path = os.path.join(work, "chart.png")


def run_ms(argv):
    """Spawn to reap, standard output to a file, in milliseconds."""
    out = os.open(out_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        t0 = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=[
            (os.POSIX_SPAWN_DUP2, out, 1)])
        _, status = os.waitpid(pid, 0)
        elapsed = (time.perf_counter() - t0) * 1000
    finally:
        os.close(out)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"{argv[0]} failed")
    return elapsed


run_ms([program] + request)
os.replace(out_path, report_path)
cat = ["/bin/cat", report_path]
report = compare(*alternate(lambda: run_ms([program] + request), lambda: run_ms(cat), pairs))
chart = compare(*alternate(lambda: run_ms([program] + request + ["--chart", chart_path]),
                           lambda: run_ms(cat), pairs))
size = os.path.getsize(report_path)
print(line("--report of 366 days, one process", report, f"cat of the same {size} bytes"))
print(line(f"the same with --chart ({os.path.getsize(chart_path)}-byte PNG)", chart,
           f"cat of the {size} bytes"))
if json_path:
    with open(json_path, "w") as f:
        json.dump({"report_ms": report["median"], "report_cat_ms": report["peer_median"],
                   "report_ratio": report["ratio_median"], "report_ratio_min": report["ratio_min"],
                   "chart_ms": chart["median"], "chart_ratio": chart["ratio_median"]}, f)
for name in (out_path, report_path, chart_path):
    if os.path.exists(name):
        os.remove(name)
os.rmdir(work)
