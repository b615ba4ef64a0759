#!/usr/bin/env bash
# The installed launcher as a desktop starts it: the entry is valid, names the installed program
# and icons that exist, its action opens the reports folder, and started through GLib (as menus
# and file managers do) the program opens its window in the home folder and writes bio.tab
# there, not where it was started from.
#   desktop_launch.sh <build folder>
set -euo pipefail
source "$(dirname "$0")/../../../scripts/lib/xvfb.sh"
build=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/biorhythm-launch-XXXXXX")
cleanup() {
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "desktop_launch: $*" >&2
    exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
entry=$prefix/share/applications/biorhythm.desktop
[[ -f $entry ]] || fail "no desktop entry installed"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
grep -qF "Exec=\"$prefix/bin/biorhythm\" --desktop-run" "$entry" || fail "Exec does not name $prefix/bin"
for size in 16 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x$size/apps/biorhythm.png
    [[ -s $icon ]] || fail "no ${size}px icon"
    # The PNG header's width and height, and its colour type: 6, with an alpha channel.
    shape=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(26)
print("%dx%d/%d" % (struct.unpack(">II", d[16:24]) + (d[25],)))' "$icon")
    [[ $shape == "${size}x$size/6" ]] || fail "the ${size}px icon is $shape"
done

home=$work/home
elsewhere=$work/elsewhere
mkdir -p "$home" "$elsewhere"

# The launcher's action "Open the reports folder", in both languages, hands the runs folder to
# xdg-open (here a stand-in that notes what it was given), made if no run has made it yet.
grep -qx 'Actions=open-reports;' "$entry" || fail "no action to open the reports folder"
action() { sed -n '/^\[Desktop Action open-reports\]/,/^\[/p' "$entry"; }
action | grep -qx 'Name=Open the reports folder' || fail "the action has no English name"
action | grep -qx 'Name\[ru\]=Открыть папку отчётов' || fail "the action has no Russian name"
action_exec=$(action | sed -n 's/^Exec=//p')
mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<'SCRIPT'
#!/bin/sh
printf '%s\n' "$@" >"$OPENED"
SCRIPT
chmod +x "$work/bin/xdg-open"
(cd "$elsewhere" && HOME=$home PATH=$work/bin:$PATH OPENED=$work/opened eval "$action_exec") ||
    fail "the action failed: $action_exec"
[[ $(cat "$work/opened" 2>/dev/null) == "$home/.local/share/biorhythm/runs" ]] ||
    fail "the action opened '$(cat "$work/opened" 2>/dev/null)', not the runs folder"
[[ -d $home/.local/share/biorhythm/runs ]] || fail "the action did not make the runs folder"

# An X server of its own, on a display number it picks.
start_xvfb "$work" || fail "no X server"

(cd "$elsewhere" && HOME=$home gio launch "$entry") || fail "gio launch failed"

# The result file is created in the run's folder once the opening picture has been shown.
runs=$home/.local/share/biorhythm/runs
for _ in $(seq 300); do compgen -G "$runs/*/bio.tab" >/dev/null && break; sleep 0.1; done
compgen -G "$runs/*/bio.tab" >/dev/null || fail "no bio.tab in a run's folder under $runs"
[[ ! -e $elsewhere/bio.tab && ! -e $home/bio.tab ]] || fail "bio.tab written outside the run's folder"
window=$(xdotool search --sync --name '^biorhythm - reports in ' | head -n 1)
pid=$(xdotool getwindowpid "$window")
[[ -n $pid ]] || fail "no process for the window"
sleep 0.5
xdotool mousemove --window "$window" 480 360 key Escape
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$pid" 2>/dev/null || fail "Esc did not end the program"
echo "desktop_launch: entry, its action, icons, the run's folder and window as a desktop starts them"
