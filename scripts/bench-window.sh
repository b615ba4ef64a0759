#!/usr/bin/env bash
# Whole-process figures of biorhythm's window on an X server of its own (Xvfb): start to the
# first frame beside DOSBox's (started with no program), CPU and wake-ups while idle at the form, at the chart and at the blinking error
# dialog (and what the X server spends on the blinking), key-to-pixels latency (a key from
# XTEST to the changed pixels read back from the window), and peak memory.
# Usage: scripts/bench-window.sh [path/to/biorhythm [path/to/first.ecr]]
# With BENCH_JSON=file the figures are also written there. BENCH_IDLE_SECONDS (default 10).
set -euo pipefail
# shellcheck source=bench-args.sh
source "$(dirname "$0")/bench-args.sh"
# shellcheck source=lib/xvfb.sh
source "$(dirname "$0")/lib/xvfb.sh"
work=$(mktemp -d -t biorhythm-bench-window-XXXXXX)
cleanup() {
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
[[ -f $picture ]] && cp "$picture" "$work/first.ecr"
start_xvfb "$work"
cd "$work"
# Not exec: the trap above must still stop the X server and remove the folder.
python3 -u "$root/scripts/bench_window.py" "$program" "${BENCH_JSON:-}" "$xvfb_pid"
