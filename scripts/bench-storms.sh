#!/usr/bin/env bash
# The storms an adversarial user makes, each against the whole program in a pseudo-terminal:
# 16 MB typed during the opening picture, 1 MB of random bytes, 1 MB of mixed sequences
# unpaced, a terminal whose reader stops for 10 s, 3,000 requests, bio.tab or first.ecr a FIFO
# nobody writes or reads, the window's X server frozen or made 8000x8000, bio.tab on a full
# disk (a 16 KiB tmpfs as root, else /dev/full), and a terminal or a tty that claims sizes no
# screen has. For each: peak memory, time from SIGTERM to exit, the exit status, whether the
# terminal's modes and screen were given back, and whether bio.tab holds every finished report.
# Usage: scripts/bench-storms.sh [path/to/biorhythm [path/to/first.ecr]]   (STORMS="1 5" picks;
# STORM_SEND_SECONDS bounds the time given to a flood, for a program that does not take it in)
set -euo pipefail
# shellcheck source=bench-args.sh
source "$(dirname "$0")/bench-args.sh"
# shellcheck source=lib/xvfb.sh
source "$(dirname "$0")/lib/xvfb.sh"
work=$(mktemp -d -t biorhythm-storms-XXXXXX)
cleanup() {
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
# The window's storms (8) on an X server of their own, where they are chosen and can run.
if [[ -z ${STORMS:-} || " $STORMS " == *" 8 "* ]] && command -v Xvfb >/dev/null &&
    [[ -x $(dirname "$program")/biorhythm-window ]]; then
    start_xvfb "$work"
fi
# Not exec: the trap above must still stop the X server.
XVFB_PID=$xvfb_pid python3 -u "$root/scripts/bench_storms.py" "$program" "$picture" "$root/tests/golden/report/worked_example.tab"
