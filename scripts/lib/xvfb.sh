# An X server of its own for a script (Xvfb), sourced: `start_xvfb <folder>` starts it on a
# display number it picks (no TCP), exports DISPLAY and clears WAYLAND_DISPLAY so that programs
# open their windows there, and sets xvfb_pid; `stop_xvfb` (from the script's exit trap) ends it.
# start_xvfb says why and returns 1 when Xvfb is missing or does not start within ten seconds.
# shellcheck shell=bash
xvfb_pid=""

start_xvfb() {
    local folder=$1
    if ! command -v Xvfb >/dev/null; then
        echo "Xvfb is needed (scripts/install-deps.sh test installs it)" >&2
        return 1
    fi
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$folder/display" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 100); do [[ -s $folder/display ]] && break; sleep 0.1; done
    if [[ ! -s $folder/display ]]; then
        echo "Xvfb did not start" >&2
        return 1
    fi
    DISPLAY=:$(head -n 1 "$folder/display")
    export DISPLAY
    unset WAYLAND_DISPLAY
}

stop_xvfb() {
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    fi
    xvfb_pid=""
}
