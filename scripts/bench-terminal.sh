#!/usr/bin/env bash
# Whole-process figures of biorhythm in a pseudo-terminal, each beside a reference run without
# the program where one makes sense: start to the opening picture (reference: cat writing the
# same bytes), Enter to the last byte of a 367-day sixel chart (reference: the same bytes sent
# through a pty), peak memory at the form (reference: cat waiting in a pty), idle CPU at the
# form, bytes sent for one typed character, delay from a lone Esc to exit, start to the form.
# Usage: scripts/bench-terminal.sh [path/to/biorhythm [path/to/first.ecr]]
# With BENCH_JSON=file the figures are also written there for scripts/bench-summary.py.
set -euo pipefail
# shellcheck source=bench-args.sh
source "$(dirname "$0")/bench-args.sh"
work=$(mktemp -d -t biorhythm-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
[[ -f $picture ]] && cp "$picture" "$work/first.ecr"
cd "$work"
python3 -u "$root/scripts/bench_terminal.py" "$program" "${BENCH_JSON:-}"
