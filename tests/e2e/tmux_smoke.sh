#!/usr/bin/env bash
# Smoke test in a real terminal multiplexer: form, one request, chart, form again, Esc.
# Arguments: the biorhythm program, the opening picture, the golden bio.tab of the request.
set -euo pipefail
program=$1 picture=$2 golden=$3
work=$(mktemp -d -t biorhythm-tmux-XXXXXX)
socket="biorhythm-smoke-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
[[ -f $picture ]] && cp "$picture" "$work/first.ecr"
cd "$work"
tmux -L "$socket" -f /dev/null new-session -d -s smoke -x 80 -y 25 \
    "'$program'; echo \"exit status \$?\" > status; sleep 60"

# Polls the pane until it shows the text, or fails after the timeout in seconds.
wait_for() {
    local text=$1 seconds=${2:-30}
    for ((i = 0; i < seconds * 10; i++)); do
        if tmux -L "$socket" capture-pane -p -t smoke | grep -qF -- "$text"; then return 0; fi
        sleep 0.1
    done
    echo "timed out waiting for: $text" >&2
    tmux -L "$socket" capture-pane -p -t smoke >&2
    exit 1
}
keys() { tmux -L "$socket" send-keys -t smoke "$@"; sleep 0.1; }

wait_for "Your name:"
keys "John Smith"
for part in 1 1 1960 29 1 1991 3 2 1991; do keys Right "$part"; done
wait_for "Day:3  Month:2  Year:1991" 5
keys Enter
chart_shown=0
for ((i = 0; i < 100; i++)); do
    if ! tmux -L "$socket" capture-pane -p -t smoke | grep -qF "Your name:"; then
        chart_shown=1
        break
    fi
    sleep 0.1
done
[[ $chart_shown -eq 1 ]] || { echo "the chart never replaced the form" >&2; exit 1; }
keys Space
wait_for "Your name:John Smith"
keys Escape
for ((i = 0; i < 100; i++)); do [[ -f status ]] && break; sleep 0.1; done
grep -qx "exit status 0" status || { echo "bad exit: $(cat status 2>/dev/null)" >&2; exit 1; }
cmp bio.tab "$golden"
echo "tmux smoke test passed"
