#!/usr/bin/env bash
# Checks the two Debian packages as Debian and a desktop would: lintian (no tag at all, pedantic
# ones too), the files each must hold and their dependencies (the terminal package needs no
# desktop library), the copyright file through lintian's machine-readable-format checks of a
# source package, the manual page rendered with man's warnings on, the desktop entry and the
# AppStream metadata validated. As root it then makes a minimal Debian root (debootstrap, from the
# host's own mirror) and there installs biorhythm alone with apt-get: nothing of SDL2 or a desktop
# may come with it, and the form must show in a terminal; then biorhythm-window: its launcher's
# command must open the window on an X server of our own; then purges both, and nothing of them
# may be left behind. The root is unmounted and removed on every way out.
#   scripts/check-deb.sh build/deb/biorhythm_<version>_<arch>.deb [biorhythm-window_<...>.deb]
# The window package is the one beside the first unless it is named.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd -P)
source "$repo/scripts/lib/xvfb.sh"
source "$repo/scripts/lib/debian-root.sh"
deb=$(realpath "$1")
window_deb=$(realpath "${2:-$(dirname "$deb")/$(basename "$deb" | sed 's/^biorhythm_/biorhythm-window_/')}")
fail() {
    echo "check-deb: $*" >&2
    exit 1
}
say() { echo "check-deb: $*"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/biorhythm-deb-XXXXXX")
socket=biorhythm-deb-$$
cleanup() {
    local status=$?
    tmux -L "$socket" kill-server 2>/dev/null || true
    stop_xvfb
    remove_debian_root
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

[[ -f $window_deb ]] || fail "no window package $window_deb"
version=$(dpkg-deb -f "$deb" Version)
say "$(basename "$deb") and $(basename "$window_deb"), version $version"
[[ $(dpkg-deb -f "$deb" Package) == biorhythm ]] || fail "$(basename "$deb") is not the package biorhythm"
[[ $(dpkg-deb -f "$window_deb" Package) == biorhythm-window ]] ||
    fail "$(basename "$window_deb") is not the package biorhythm-window"
[[ $(dpkg-deb -f "$window_deb" Version) == "$version" ]] || fail "the two packages' versions differ"

# lintian as Debian's archive runs it, with the informational and pedantic tags shown too: any tag
# fails.
for package in "$deb" "$window_deb"; do
    lintian --display-info --pedantic "$package" >"$work/lintian.txt" 2> >(grep -v 'running with root' >&2) ||
        fail "lintian could not check $(basename "$package")"
    if [[ -s $work/lintian.txt ]]; then
        cat "$work/lintian.txt" >&2
        fail "lintian has tags for $(basename "$package")"
    fi
done

# The files each package must hold, and where the desktop's files are not.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
dpkg-deb -c "$window_deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/window-files"
for file in /usr/bin/biorhythm /usr/share/biorhythm/first.ecr /usr/share/man/man1/biorhythm.1.gz \
    /usr/share/man/ru/man1/biorhythm.1.gz /usr/share/locale/ru/LC_MESSAGES/biorhythm.mo \
    /usr/share/doc/biorhythm/copyright /usr/share/doc/biorhythm/changelog.gz; do
    grep -qx "$file" "$work/files" || fail "the package biorhythm has no $file"
done
for file in /usr/libexec/biorhythm/biorhythm-window /usr/share/applications/biorhythm.desktop \
    /usr/share/icons/hicolor/64x64/apps/biorhythm.png /usr/share/doc/biorhythm-window/copyright \
    /usr/share/doc/biorhythm-window/changelog.gz; do
    grep -qx "$file" "$work/window-files" || fail "the package biorhythm-window has no $file"
done
metainfo=$(grep -x '/usr/share/metainfo/.*\.metainfo\.xml' "$work/window-files") ||
    fail "the package biorhythm-window has no AppStream metadata"
! grep -E '^/usr/(libexec|share/(applications|icons|metainfo))/' "$work/files" ||
    fail "the package biorhythm holds the window program or what the desktop reads"

depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libc6* && $depends == *libstdc++6* ]] ||
    fail "the terminal package's dependencies lack the C or C++ library: $depends"
! grep -qE 'libsdl|libx11|libwayland|libpulse|libasound' <<<"$depends" ||
    fail "the terminal package depends on desktop libraries: $depends"
[[ $(dpkg-deb -f "$deb" Suggests) == *biorhythm-window* ]] ||
    fail "the terminal package does not suggest biorhythm-window"
window_depends=$(dpkg-deb -f "$window_deb" Depends)
[[ $window_depends == *"biorhythm (= $version)"* && $window_depends == *libsdl2-2.0-0* ]] ||
    fail "the window package does not depend on biorhythm (= $version) and SDL2: $window_depends"

# What the packages install, checked where they unpack.
unpacked=$work/unpacked
dpkg-deb -x "$deb" "$unpacked"
dpkg-deb -x "$window_deb" "$unpacked"
check_manual() { # the page's file; man's warnings go to standard error, and there must be none
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings "$@" >"$work/man.txt" 2>"$work/man.err" ||
        fail "man could not render $*"
    if [[ -s $work/man.err ]]; then
        cat "$work/man.err" >&2
        fail "man warns about the page"
    fi
    grep -q -- '--version' "$work/man.txt" || fail "the page renders without its options"
}
check_manual -l "$unpacked/usr/share/man/man1/biorhythm.1.gz"
desktop-file-validate "$unpacked/usr/share/applications/biorhythm.desktop" ||
    fail "the desktop entry is not valid"
# Without --no-net appstreamcli also fetches every address the metadata names (screenshots,
# links), as a distribution's checks do.
appstreamcli validate --no-net "$unpacked$metainfo" || fail "the AppStream metadata is not valid"
appstreamcli validate "$unpacked$metainfo" || fail "the AppStream metadata is not valid with the network check"
grep -q '<launchable type="desktop-id">biorhythm.desktop</launchable>' "$unpacked$metainfo" ||
    fail "the AppStream metadata does not name the launcher"
grep -q '<project_license>MIT</project_license>' "$unpacked$metainfo" ||
    fail "the AppStream metadata does not name the MIT licence"
say "lintian, files, dependencies, manual page, desktop entry and AppStream metadata"

# The copyright file: the same in both packages, and what the source tree says. lintian checks the
# machine-readable format only in a source package, so one is made for it of the files the
# programs are built from: the tree's, and the font sources the build writes from Debian's font
# packages (found in the build folder beside the packages). Every file must be covered, every
# Files pattern must match, and the metadata's licence must be the one its paragraph names.
copyright=$unpacked/usr/share/doc/biorhythm/copyright
cmp -s "$copyright" "$unpacked/usr/share/doc/biorhythm-window/copyright" ||
    fail "the two packages' copyright files differ"
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
if ! grep -q '^License: Expat$' "$copyright" || ! grep -q 'MIT' "$copyright"; then
    fail "the copyright file does not name the MIT (Expat) licence"
fi
source_tree=$work/source/biorhythm-$version
mkdir -p "$source_tree/debian/source"
# Only listed: root may check a checkout that another user owns (sudo make deb-check).
(cd "$repo" && git -c safe.directory="$repo" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [[ -f $file ]] && printf '%s\0' "$file"; done |
    xargs -0 cp --parents -t "$source_tree") || fail "the source tree's files could not be listed (git)"
build=$(dirname "$deb")
sed -n 's/^Files: *//p' "$copyright" | tr ' ' '\n' | grep -v '[*?]' | while read -r file; do
    [[ -e $source_tree/$file ]] && continue
    [[ -f $build/$file ]] || fail "the copyright file names $file, neither in the tree nor built in $build"
    mkdir -p "$(dirname "$source_tree/$file")"
    cp "$build/$file" "$source_tree/$file"
done
cp "$copyright" "$source_tree/debian/copyright"
gzip -dc "$unpacked/usr/share/doc/biorhythm/changelog.gz" >"$source_tree/debian/changelog"
echo "3.0 (native)" >"$source_tree/debian/source/format"
cat >"$source_tree/debian/control" <<EOF
Source: biorhythm
Maintainer: $(dpkg-deb -f "$deb" Maintainer)
Section: utils
Priority: optional
Standards-Version: 4.6.2

Package: biorhythm
Architecture: any
Description: $(dpkg-deb -f "$deb" Description | head -n 1)
 The copyright file's source package, for lintian.
EOF
(cd "$work/source" && dpkg-source --build "biorhythm-$version" >/dev/null) ||
    fail "dpkg-source could not make the source package"
lintian --check-part debian/copyright,debian/copyright/dep5 --display-info --pedantic \
    "$work/source/biorhythm_$version.dsc" >"$work/lintian.txt" 2> >(grep -v 'running with root' >&2) ||
    fail "lintian could not check the copyright file"
if [[ -s $work/lintian.txt ]]; then
    cat "$work/lintian.txt" >&2
    fail "lintian has tags for the copyright file"
fi
say "copyright: machine-readable, MIT (Expat), every source file covered (lintian)"

if [[ $(id -u) -ne 0 ]]; then
    say "not root, so not installed in a fresh root"
    exit 0
fi

# A minimal Debian of the host's release, from the mirror the host's apt uses.
. /etc/os-release
make_debian_root "$VERSION_CODENAME" biorhythm-deb-root || fail "no root to install into"
root=$debian_root
mirror=$debian_root_mirror
in_root() { chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }
in_root apt-get update -qq >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get update failed in the root"; }
cp "$deb" "$window_deb" "$root/tmp/"
# shellcheck disable=SC2016 # dpkg-query's own ${...} fields
installed() { in_root dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" {print $2}' | sort; }
apt_install() { # the package file in the root's /tmp; prints the packages it brought, and the space
    installed >"$work/before"
    in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y "/tmp/$1" >"$work/apt.log" 2>&1 || {
        cat "$work/apt.log" >&2
        fail "apt-get could not install $1 in the root"
    }
    installed | comm -13 "$work/before" - >"$work/new"
}
say "a minimal $VERSION_CODENAME root from $mirror; apt-get install ./$(basename "$deb")"

apt_install "$(basename "$deb")"
space=$(sed -n 's/^After this operation, \(.*\) of additional disk space.*/\1/p' "$work/apt.log")
say "new packages in the root: $(xargs <"$work/new") ($space)"
! grep -E 'sdl|libx11|wayland|pulse|asound|dbus' "$work/new" ||
    fail "installing biorhythm alone brought desktop libraries"
answer=$(in_root /usr/bin/biorhythm --version)
[[ $answer == "biorhythm $version" ]] || fail "/usr/bin/biorhythm --version says '$answer'"
in_root dpkg --verify biorhythm || fail "the installed files differ from the package's"
status=0
in_root /usr/bin/biorhythm --window </dev/null >/dev/null 2>"$work/err" || status=$?
if [[ $status -ne 1 ]] || ! grep -q 'install the package biorhythm-window' "$work/err"; then
    fail "biorhythm --window without the window package ended with $status: $(cat "$work/err")"
fi

# The form as a person starts it, in a terminal: a tmux pane of 80x25 on the host whose command is
# the root's program, in a folder of its own. Esc must end it with status 0. The pane's shell
# writes the program's status to a file and stays: tmux may mark a pane dead well before it has
# reaped its process (seen for over 10 s on a loaded machine), so its own status can't be waited on.
mkdir -p "$root/root/run"
rm -f "$root/root/run.status"
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s run \
    "chroot '$root' /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=\"\$TERM\" sh -c 'cd /root/run && /usr/bin/biorhythm; echo \$? >/root/run.status; exec sleep 3600'"
form_shown=0
for _ in $(seq 200); do
    if tmux -L "$socket" capture-pane -p -t run 2>/dev/null | grep -q 'Your name:'; then
        form_shown=1
        break
    fi
    [[ -e $root/root/run.status ]] && break
    sleep 0.1
done
if [[ $form_shown -ne 1 ]]; then
    tmux -L "$socket" capture-pane -p -t run >&2 || true
    fail "the installed program's form did not show in a terminal"
fi
tmux -L "$socket" send-keys -t run Escape
for _ in $(seq 100); do
    [[ -s $root/root/run.status ]] && break
    sleep 0.1
done
run_status=$(cat "$root/root/run.status" 2>/dev/null || true)
[[ $run_status == 0 ]] || fail "the installed program ended with status '${run_status:-still running}' after Esc"
tmux -L "$socket" kill-server
say "no desktop library; --version, dpkg --verify, --window names the package, the form in a terminal"

# The window package on top: the launcher's own command opens the window on an X server of ours
# (its socket shown in the root), and its run keeps its report in a folder of its own.
apt_install "$(basename "$window_deb")"
space=$(sed -n 's/^After this operation, \(.*\) of additional disk space.*/\1/p' "$work/apt.log")
say "apt-get install ./$(basename "$window_deb"): $(wc -l <"$work/new") new packages ($space)"
grep -qx 'libsdl2-2.0-0' "$work/new" || fail "installing biorhythm-window did not bring SDL2"
in_root dpkg --verify biorhythm-window || fail "the installed window files differ from the package's"
desktop-file-validate "$root/usr/share/applications/biorhythm.desktop" ||
    fail "the installed desktop entry is not valid"
appstreamcli validate --no-net "$root$metainfo" || fail "the installed AppStream metadata is not valid"
start_xvfb "$work" || fail "no X server for the window"
mount_in_root /tmp/.X11-unix --bind /tmp/.X11-unix
command=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/biorhythm.desktop" | head -n 1)
# The entry's quoting is the shell's for a quoted program and plain words, as xargs reads them.
mapfile -t launcher < <(xargs printf '%s\n' <<<"$command")
mkdir -p "$root/root/home"
chroot "$root" /usr/bin/env -i HOME=/root/home LANG=C.UTF-8 DISPLAY="$DISPLAY" \
    "${launcher[@]}" </dev/null >"$work/window.out" 2>&1 &
launched=$!
window=$(timeout 30 xdotool search --sync --name '^biorhythm' | head -n 1) || true
[[ -n $window ]] || { cat "$work/window.out" >&2; fail "the launcher's command ($command) opened no window"; }
runs=$root/root/home/.local/share/biorhythm/runs
for _ in $(seq 300); do compgen -G "$runs/*/bio.tab" >/dev/null && break; sleep 0.1; done
compgen -G "$runs/*/bio.tab" >/dev/null || fail "the launcher's run wrote no bio.tab in a folder of its own"
sleep 0.5
xdotool mousemove --window "$window" 480 360 key Escape
for _ in $(seq 100); do kill -0 "$launched" 2>/dev/null || break; sleep 0.1; done
window_status=0
wait "$launched" || window_status=$?
[[ $window_status -eq 0 ]] || { cat "$work/window.out" >&2; fail "the window ended with status $window_status after Esc"; }
umount "$root/tmp/.X11-unix" && unset 'debian_root_mounts[-1]'
stop_xvfb
say "the launcher's command opened the window; its run kept bio.tab in its own folder; Esc ended it"

# Both purged: every file of theirs is gone, and every folder that no other package owns.
{ in_root dpkg -L biorhythm; in_root dpkg -L biorhythm-window; } | sort -u >"$work/owned"
in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y biorhythm-window biorhythm >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2
    fail "apt-get could not purge the packages"
}
installed | grep -xE 'biorhythm|biorhythm-window' && fail "dpkg still knows a package after the purge"
while IFS= read -r path; do
    [[ -e $root$path ]] || continue
    if [[ -d $root$path ]] && in_root dpkg -S "$path" >/dev/null 2>&1; then continue; fi
    fail "$path is left behind after the purge"
done <"$work/owned"
say "both purged, nothing left behind"
