#!/usr/bin/env bash
# Whole-process figures of the command line's report: a 366-day --report, and with --chart,
# each beside cat of the same bytes, run in turn and compared pair by pair.
# Usage: scripts/bench-report.sh [path/to/biorhythm]   (BENCH_JSON=file keeps the figures)
set -euo pipefail
# shellcheck source=bench-args.sh
source "$(dirname "$0")/bench-args.sh"
exec python3 -u "$root/scripts/bench_report.py" "$program" "${BENCH_JSON:-}"
