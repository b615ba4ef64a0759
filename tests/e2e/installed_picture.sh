#!/usr/bin/env bash
# An installed terminal run in a folder without first.ecr shows the opening picture installed
# with the program; a first.ecr in the folder still wins, even one that is no picture.
#   installed_picture.sh <build folder>
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/biorhythm-installed-XXXXXX")
socket="biorhythm-installed-$$"
trap 'for server in "$socket"-1 "$socket"-2; do tmux -L "$server" kill-server 2>/dev/null || true; done
      rm -rf "$work"' EXIT
fail() {
    echo "installed_picture: $*" >&2
    exit 1
}
cmake --install "$build" --prefix "$work/prefix" >/dev/null
[[ -f $work/prefix/share/biorhythm/first.ecr ]] || fail "no first.ecr installed"

# The most distinct colours the pane showed before the form came, read every 0.2 s through the
# opening picture's four seconds: a picture in symbols has dozens, the dark screen without one
# a single one. Each run has a tmux server of its own, so that the next never meets the last
# one still going away.
runs=0
colours_at_start() {
    local folder=$1 server="$socket-$((runs += 1))" most=0 now pane i
    tmux -L "$server" -f /dev/null new-session -d -s run -x 80 -y 25 -c "$folder" \
        "env -u COLORTERM '$work/prefix/bin/biorhythm'; sleep 30"
    for ((i = 0; i < 150; i++)); do
        pane=$(tmux -L "$server" capture-pane -e -p -t run)
        grep -q "Your name:" <<<"$pane" && break
        now=$(grep -o $'\e\[[0-9;:]*m' <<<"$pane" | sort -u | wc -l)
        ((now > most)) && most=$now
        sleep 0.2
    done
    tmux -L "$server" kill-server
    echo "$most"
}

mkdir -p "$work/empty" "$work/own"
shown=$(colours_at_start "$work/empty")
((shown > 10)) || fail "the installed picture is not shown ($shown colours)"
printf 'not a picture' >"$work/own/first.ecr"
own=$(colours_at_start "$work/own")
((own <= 3)) || fail "the folder's own first.ecr did not win ($own colours)"
echo "installed_picture: the installed picture shown ($shown colours), the folder's own wins ($own)"
