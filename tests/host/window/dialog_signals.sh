#!/usr/bin/env bash
# A message box blocks no signal and outlives nothing: SIGTERM while the launcher's refusal is
# shown ends the program with 143 and takes the box with it; after a SIGKILL of the program no
# process it started is left either.
#   dialog_signals.sh <build folder>
set -euo pipefail
source "$(dirname "$0")/../../../scripts/lib/xvfb.sh"
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/biorhythm-dialog-XXXXXX")
cleanup() {
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "dialog_signals: $*" >&2
    exit 1
}
start_xvfb "$work" || fail "no X server"

# Every process descended from $1, as the kernel lists them.
descendants() {
    local pid children
    # The kernel lists each thread's children on one line, separated by spaces.
    read -r -a children <<<"$(cat /proc/"$1"/task/*/children 2>/dev/null | tr '\n' ' ')"
    for pid in "${children[@]}"; do
        echo "$pid"
        descendants "$pid"
    done
}

# The launcher's run with no home folder: it refuses in a message box, and waits for it.
start_refusal() {
    (cd "$work" && exec env -u HOME -u XDG_DATA_HOME "$build/biorhythm" --desktop-run) \
        2>"$work/err" &
    program=$!
    # The box is a window of its own, in a process SDL forks for it.
    for _ in $(seq 100); do
        boxes=$(descendants "$program")
        [[ -n $boxes ]] && xdotool search --name '^biorhythm$' >/dev/null 2>&1 && break
        sleep 0.1
    done
    [[ -n $boxes ]] || fail "no message box process"
    grep -q "no home folder" "$work/err" || fail "the refusal was not said: $(cat "$work/err")"
}

# Whether $1 ends (or is left a zombie for its parent to reap) within $2 tenths of a second.
gone_within() {
    local pid=$1 tenths=$2
    for _ in $(seq $((tenths * 10))); do
        kill -0 "$pid" 2>/dev/null || return 0
        [[ $(ps -o stat= -p "$pid" 2>/dev/null) == Z* ]] && return 0
        sleep 0.01
    done
    return 1
}

for signal in TERM INT HUP; do
    start_refusal
    started=$(date +%s%N)
    kill -"$signal" "$program"
    status=0
    if ! gone_within "$program" 30; then
        kill -KILL "$program"
        fail "SIGINT, SIGTERM or SIGHUP ($signal) did not end the program within 3 s"
    fi
    wait "$program" || status=$?
    took=$((($(date +%s%N) - started) / 1000000))
    want=$((128 + $(kill -l "$signal")))
    [[ $status -eq $want ]] || fail "SIG$signal ended it with $status, not $want"
    for box in $boxes; do gone_within "$box" 10 || fail "the message box ($box) outlived SIG$signal"; done
    echo "SIG$signal during the message box: status $status after $took ms"
done

start_refusal
kill -KILL "$program"
wait "$program" || true
for box in $boxes; do gone_within "$box" 20 || fail "the message box ($box) outlived a SIGKILL"; done
echo "dialog_signals: every message box ends with the program"
