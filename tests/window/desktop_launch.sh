#!/usr/bin/env bash
# The installed launcher as a desktop starts it: the entry is valid, names the installed program
# and icons that exist, and started through GLib (as menus and file managers do) the program
# opens its window in the home folder and writes bio.tab there, not where it was started from.
#   desktop_launch.sh <build folder>
set -euo pipefail
build=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/biorhythm-launch-XXXXXX")
xvfb_pid=""
cleanup() {
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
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

# An X server of its own, on a display number it picks.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || fail "Xvfb did not start"
export DISPLAY=:$(head -n 1 "$work/display")
unset WAYLAND_DISPLAY

home=$work/home
elsewhere=$work/elsewhere
mkdir -p "$home" "$elsewhere"
(cd "$elsewhere" && HOME=$home gio launch "$entry") || fail "gio launch failed"

# The result file is created in the run's folder once the opening picture has been shown.
runs=$home/.local/share/biorhythm/runs
for _ in $(seq 300); do compgen -G "$runs/*/bio.tab" >/dev/null && break; sleep 0.1; done
compgen -G "$runs/*/bio.tab" >/dev/null || fail "no bio.tab in a run's folder under $runs"
[[ ! -e $elsewhere/bio.tab && ! -e $home/bio.tab ]] || fail "bio.tab written outside the run's folder"
window=$(xdotool search --sync --name '^biorhythm - ' | head -n 1)
pid=$(xdotool getwindowpid "$window")
[[ -n $pid ]] || fail "no process for the window"
sleep 0.5
xdotool mousemove --window "$window" 480 360 key Escape
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$pid" 2>/dev/null || fail "Esc did not end the program"
echo "desktop_launch: entry, icons, the run's folder and window as a desktop starts them"
