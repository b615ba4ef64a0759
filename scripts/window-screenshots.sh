#!/usr/bin/env bash
# The README's pictures of the window: biorhythm run on an X server of its own (Xvfb), a
# request typed into it with xdotool, the window saved as PNG by ImageMagick's import.
#   scripts/window-screenshots.sh [path/to/biorhythm [output folder]]
# Writes window-form.png (the request typed) and window-chart.png (its chart).
set -euo pipefail
source "$(dirname "$0")/lib/xvfb.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath -m "${1:-$root/build/dev/biorhythm}")
out=$(realpath -m "${2:-$root/docs}")
[[ -x $program ]] || { echo "no program at $program (build it first)" >&2; exit 1; }
work=$(mktemp -d -t biorhythm-window-shots-XXXXXX)
program_pid=""
cleanup() {
    [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
picture=$(dirname "$program")/first.ecr
[[ -f $picture ]] && cp "$picture" "$work/first.ecr"
start_xvfb "$work"
mkdir -p "$out"

cd "$work"
"$program" </dev/null >/dev/null 2>&1 &
program_pid=$!
window=$(xdotool search --sync --name '^biorhythm$' | head -n 1)
sleep 5  # the opening picture shows for four seconds
xdotool type --delay 40 "John Smith"
for part in 1 1 1960 29 1 1991 3 2 1991; do
    xdotool key Right
    xdotool type --delay 40 "$part"
done
sleep 0.5
import -window "$window" "$out/window-form.png"
xdotool key Return
sleep 1
import -window "$window" "$out/window-chart.png"
xdotool key space
sleep 0.5
xdotool key Escape
wait "$program_pid" || true
program_pid=""
echo "window-form.png and window-chart.png written to $out"
