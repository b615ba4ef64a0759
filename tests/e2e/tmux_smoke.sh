#!/usr/bin/env bash
# Smoke test in a real terminal multiplexer: form, one request, chart, form again, Esc. The
# pane is tmux's own tmux-256color without 24-bit colour, so the field cursor's brown must be
# the 256-colour palette's; an 80x24 pane (an 80x25 terminal less tmux's status line) shows the
# form without one of its blank rows.
# Arguments: the biorhythm program, the opening picture, the golden bio.tab of the request, and
# the pane's size (COLSxROWS, 80x25 unless given).
set -euo pipefail
here=$(dirname "$(realpath "$0")")
program=$1 picture=$2 golden=$3 size=${4:-80x25}
columns=${size%x*} rows=${size#*x}
work=$(mktemp -d -t biorhythm-tmux-XXXXXX)
socket="biorhythm-smoke-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
[[ -f $picture ]] && cp "$picture" "$work/first.ecr"
cd "$work"
tmux -L "$socket" -f /dev/null new-session -d -s smoke -x "$columns" -y "$rows" \
    "env -u COLORTERM '$program'; echo \"exit status \$?\" > status; sleep 60"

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
# The cursor is in the name field's first cell: yellow on brown, each the palette's nearest.
tmux -L "$socket" capture-pane -e -p -t smoke > form.txt
python3 "$here/tmux_form_check.py" form.txt "$rows"
# The terminal's own cursor follows the field being edited (columns and rows from 0; in 24
# rows a blank row below them is left out): the name's first cell, the next cell after a
# character, a date part's first cell after Right.
cursor_at() {
    local want=$1 what=$2 at
    for ((i = 0; i < 50; i++)); do
        at=$(tmux -L "$socket" display -p -t smoke '#{cursor_x},#{cursor_y}')
        [[ $at == "$want" ]] && return 0
        sleep 0.1
    done
    echo "the cursor is at $at, not at $want ($what)" >&2
    exit 1
}
cursor_at 15,11 "the name's first cell"
keys "J"
cursor_at 16,11 "after a letter of the name"
keys BSpace
cursor_at 15,11 "after Backspace"
keys "John Smith"
cursor_at 25,11 "after the name"
keys Right
cursor_at 12,14 "the birth day"
keys 1
cursor_at 13,14 "after a digit of the day"
keys Right 1
cursor_at 22,14 "after a digit of the month"
for part in 1960 29 1 1991 3 2 1991; do keys Right "$part"; done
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
