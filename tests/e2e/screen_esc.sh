#!/usr/bin/env bash
# GNU screen (run in a tmux pane, which types for us): Esc ends the program at the first press,
# and what the program drew is gone afterwards although screen has no alternate screen.
# Arguments: the biorhythm program.
set -euo pipefail
program=$(realpath "$1")
work=$(mktemp -d -t biorhythm-screen-XXXXXX)
socket="biorhythm-screen-$$"
# screen's own sockets stay in the test's folder; a screen that lost its tmux pane lives on
# detached, so it is told to quit too.
export SCREENDIR="$work/screens"
trap 'screen -S "$socket" -X quit >/dev/null 2>&1 || true
      tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
printf 'startup_message off\n' > screenrc
mkdir -m 700 "$SCREENDIR"
tmux -L "$socket" -f /dev/null new-session -d -s screen -x 80 -y 26 \
    "screen -S '$socket' -c screenrc bash --norc -c \"echo before; '$program'; echo \\\"exit status \\\$?\\\" > status; echo after; sleep 60\""
pane() { tmux -L "$socket" capture-pane -p -t screen; }
for ((i = 0; i < 300; i++)); do pane | grep -qF "Your name:" && break; sleep 0.1; done
pane | grep -qF "Your name:" || { echo "no form under screen" >&2; pane >&2; exit 1; }
tmux -L "$socket" send-keys -t screen Escape
for ((i = 0; i < 30; i++)); do [[ -f status ]] && break; sleep 0.1; done
[[ -f status ]] || { echo "Esc did not end the program under screen" >&2; pane >&2; exit 1; }
grep -qx "exit status 0" status || { echo "bad exit: $(cat status)" >&2; exit 1; }
sleep 0.3
if pane | grep -qF -e "Your name" -e "═"; then
    echo "the form was left on the screen" >&2
    pane >&2
    exit 1
fi
pane | grep -qx "after" || { echo "the shell's output is not shown" >&2; pane >&2; exit 1; }
echo "screen test passed"
