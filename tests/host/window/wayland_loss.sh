#!/usr/bin/env bash
# Native Wayland, on a compositor of its own (weston in an X server of its own, since SDL does
# not start on weston's headless output): a normal start says nothing,
# and a compositor that goes away ends the run as a lost X display does, status 1 and the same
# words. Skipped (77), with the reason, where weston is missing or the window cannot open on it.
#   wayland_loss.sh <build folder>
set -euo pipefail
source "$(dirname "$0")/../../../scripts/lib/xvfb.sh"
build=$(cd "$1" && pwd)
skip() {
    echo "SKIPPED: $*" >&2
    exit 77
}
fail() {
    echo "wayland_loss: $*" >&2
    exit 1
}
command -v weston >/dev/null || skip "weston is not installed (apt-get install weston)"
work=$(mktemp -d "${TMPDIR:-/tmp}/biorhythm-wayland-XXXXXX")
chmod 700 "$work"
compositor=""
cleanup() {
    [[ -n $compositor ]] && kill "$compositor" 2>/dev/null && wait "$compositor" 2>/dev/null
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work
socket=biorhythm-test
start_xvfb "$work" || skip "no X server for weston to show its outputs in"
weston --backend=x11-backend.so --socket="$socket" --idle-time=0 >"$work/weston.log" 2>&1 &
compositor=$!
for _ in $(seq 100); do [[ -S $work/$socket ]] && break; sleep 0.1; done
[[ -S $work/$socket ]] || skip "weston did not start: $(tail -n 3 "$work/weston.log")"

mkdir "$work/run"
(cd "$work/run" && exec env -u DISPLAY WAYLAND_DISPLAY="$socket" "$build/biorhythm" --window) \
    >"$work/out" 2>"$work/err" &
program=$!
for _ in $(seq 150); do [[ -e $work/run/bio.tab ]] && break; kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
if ! kill -0 "$program" 2>/dev/null; then
    status=0
    wait "$program" || status=$?
    skip "the window does not open on this weston (status $status): $(head -c 300 "$work/err")"
fi
sleep 0.5
[[ ! -s $work/err ]] || fail "a normal start printed: $(cat "$work/err")"
kill "$compositor"
wait "$compositor" 2>/dev/null || true
compositor=""
status=0
for _ in $(seq 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program" 2>/dev/null && { kill -KILL "$program"; fail "the run outlived its compositor by 5 s"; }
wait "$program" || status=$?
[[ $status -eq 1 ]] || fail "the compositor's loss ended the run with $status, not 1"
[[ $(cat "$work/err") == "biorhythm: the display went away; every report is in bio.tab" ]] ||
    fail "the compositor's loss was told as: $(cat "$work/err")"
echo "wayland_loss: a quiet start; the compositor's loss ends the run with 1 and its words"
