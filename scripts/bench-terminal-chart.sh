#!/usr/bin/env bash
# Whole-process figures of the chart in a pseudo-terminal that answers like a terminal with
# sixel, with kitty graphics, or with neither (symbols): Enter to the last byte of the chart,
# for the worked example (29.1.-3.2.1991) and a 367-day period; and a lone Esc at the form to
# the end of the process, with and without the terminal's keyboard enhancement.
# Usage: scripts/bench-terminal-chart.sh [path/to/biorhythm [path/to/first.ecr]]
set -euo pipefail
# shellcheck source=bench-args.sh
source "$(dirname "$0")/bench-args.sh"
work=$(mktemp -d -t biorhythm-bench-chart-XXXXXX)
trap 'rm -rf "$work"' EXIT
[[ -f $picture ]] && cp "$picture" "$work/first.ecr"
cd "$work"
python3 -u "$root/scripts/bench_terminal_chart.py" "$program"
