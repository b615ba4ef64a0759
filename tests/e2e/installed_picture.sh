#!/usr/bin/env bash
# An installed terminal run in a folder without first.ecr shows the opening picture installed
# with the program; a first.ecr in the folder still wins, even one that is no picture.
#   installed_picture.sh <build folder>
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/biorhythm-installed-XXXXXX")
socket="biorhythm-installed-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
fail() {
    echo "installed_picture: $*" >&2
    exit 1
}
cmake --install "$build" --prefix "$work/prefix" >/dev/null
[[ -f $work/prefix/share/biorhythm/first.ecr ]] || fail "no first.ecr installed"

# The distinct colours of the pane a second and a half into the run, in the opening picture's
# four seconds: a picture in symbols has dozens, the dark screen without one a single one.
colours_at_start() {
    local folder=$1
    tmux -L "$socket" -f /dev/null new-session -d -s run -x 80 -y 25 -c "$folder" \
        "env -u COLORTERM '$work/prefix/bin/biorhythm'; sleep 30"
    sleep 1.5
    tmux -L "$socket" capture-pane -e -p -t run | grep -o $'\e\[[0-9;:]*m' | sort -u | wc -l
    tmux -L "$socket" kill-server
}

mkdir -p "$work/empty" "$work/own"
shown=$(colours_at_start "$work/empty")
((shown > 10)) || fail "the installed picture is not shown ($shown colours)"
printf 'not a picture' >"$work/own/first.ecr"
own=$(colours_at_start "$work/own")
((own <= 3)) || fail "the folder's own first.ecr did not win ($own colours)"
echo "installed_picture: the installed picture shown ($shown colours), the folder's own wins ($own)"
