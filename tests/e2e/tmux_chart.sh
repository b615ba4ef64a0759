#!/usr/bin/env bash
# The chart in tmux, which shows no images: the pane, as captured, reads like the chart. Its
# texts are text and each curve is drawn in its own colour, at 80x25 and larger; the program's
# questions to the terminal leave no trace in the pane's title. A size written screen:COLSxROWS
# runs the program under GNU screen in the pane, which then shows what screen shows.
# Arguments: the biorhythm program, then the pane sizes to try (COLSxROWS ...).
set -euo pipefail
here=$(dirname "$(realpath "$0")")
# tmux draws in UTF-8 only under a UTF-8 locale (else the braille curves become ASCII), and the
# program's own texts are English here: the same whatever the caller's locale is, or none.
export LC_ALL=C.UTF-8
unset LANGUAGE
program=$(realpath "$1")
shift
work=$(mktemp -d -t biorhythm-tmux-chart-XXXXXX)
# A server of its own for each size: a server killed and at once started again on the same
# socket can lose the race with its own exit ("server exited unexpectedly").
sockets=()
export SCREENDIR="$work/screens"
# shellcheck disable=SC2154 # s is the trap's own loop variable
trap 'for s in "${sockets[@]}"; do
          screen -S "$s" -X quit >/dev/null 2>&1 || true
          tmux -L "$s" kill-server 2>/dev/null || true
      done; rm -rf "$work"' EXIT
cd "$work"
mkfifo go
mkdir -m 700 "$SCREENDIR"
printf 'startup_message off\n' > screenrc

for size in "$@"; do
    label=${size//:/-}
    run="'$program'"
    if [[ $size == screen:* ]]; then
        size=${size#screen:}
        run="screen -S biorhythm-chart-$$-screen-$size -c screenrc $run"
        sockets+=("biorhythm-chart-$$-screen-$size")
    fi
    columns=${size%x*} rows=${size#*x}
    socket="biorhythm-chart-$$-$label"
    sockets+=("$socket")
    # The program starts once the pane's title has been read.
    tmux -L "$socket" -f /dev/null new-session -d -s chart -x "$columns" -y "$rows" \
        "read -r _ < go; $run; sleep 60"
    tmux -L "$socket" set-option -t chart -g status off
    title_before=$(tmux -L "$socket" display-message -p -t chart '#{pane_title}')
    echo go > go
    shown() { tmux -L "$socket" capture-pane -p -t chart | grep -qF -- "$1"; }
    for ((i = 0; i < 300; i++)); do shown "Your name:" && break; sleep 0.1; done
    shown "Your name:" || { echo "no form at $size" >&2; exit 1; }
    keys() { tmux -L "$socket" send-keys -t chart "$@"; sleep 0.05; }
    keys "John Smith"
    for part in 1 1 1960 29 1 1991 3 2 1991; do keys Right "$part"; done
    for ((i = 0; i < 100; i++)); do shown "Day:3  Month:2  Year:1991" && break; sleep 0.1; done
    keys Enter
    for ((i = 0; i < 300; i++)); do shown "to continue" && break; sleep 0.1; done
    shown "to continue" || { echo "no chart at $size" >&2; tmux -L "$socket" capture-pane -p -t chart >&2; exit 1; }
    tmux -L "$socket" capture-pane -e -p -t chart > "pane-$label.txt"
    title_after=$(tmux -L "$socket" display-message -p -t chart '#{pane_title}')
    if [[ $title_after != "$title_before" ]]; then
        echo "the pane title changed at $size: '$title_before' -> '$title_after'" >&2
        exit 1
    fi
    python3 "$here/tmux_chart_check.py" "pane-$label.txt" "$columns" "$rows"
    keys Space
    for ((i = 0; i < 50; i++)); do shown "Your name:John Smith" && break; sleep 0.1; done
    keys Escape
    tmux -L "$socket" kill-server 2>/dev/null || true
done
echo "tmux chart test passed"
