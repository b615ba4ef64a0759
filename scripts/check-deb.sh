#!/usr/bin/env bash
# Checks the Debian package as Debian and a desktop would: lintian (no error and no warning), the
# files it must hold and its dependencies, the manual page rendered with man's warnings on, the
# desktop entry and the AppStream metadata validated. As root, and where no biorhythm package is
# installed already, it is then installed with apt-get, run, looked up with man, and purged, and
# nothing of it may be left behind.
#   scripts/check-deb.sh build/deb/biorhythm_<version>_<arch>.deb
set -euo pipefail
deb=$(realpath "$1")
fail() {
    echo "check-deb: $*" >&2
    exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/biorhythm-deb-XXXXXX")
installed=0
cleanup() {
    if [[ $installed -eq 1 ]]; then
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 purge -y -qq biorhythm \
            >/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

version=$(dpkg-deb -f "$deb" Version)
echo "check-deb: $(basename "$deb"), version $version"

# lintian as Debian's archive runs it, with the informational and pedantic tags shown too.
lintian --display-info --pedantic --fail-on error,warning "$deb" 2> >(grep -v 'running with root' >&2) ||
    fail "lintian found errors or warnings"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
metainfo=""
for file in /usr/bin/biorhythm /usr/libexec/biorhythm/biorhythm-window \
    /usr/share/biorhythm/first.ecr /usr/share/applications/biorhythm.desktop \
    /usr/share/icons/hicolor/64x64/apps/biorhythm.png /usr/share/man/man1/biorhythm.1.gz \
    /usr/share/doc/biorhythm/copyright /usr/share/doc/biorhythm/changelog.gz \
    /usr/share/locale/ru/LC_MESSAGES/biorhythm.mo /usr/share/man/ru/man1/biorhythm.1.gz; do
    grep -qx "$file" "$work/files" || fail "the package has no $file"
done
metainfo=$(grep -x '/usr/share/metainfo/.*\.metainfo\.xml' "$work/files") ||
    fail "the package has no AppStream metadata"
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libsdl2-2.0-0* && $depends == *libc6* ]] ||
    fail "the dependencies lack SDL2 or the C library: $depends"

# What the package installs, checked where it unpacks.
root=$work/root
dpkg-deb -x "$deb" "$root"
check_manual() { # the page's file; man's warnings go to standard error, and there must be none
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings "$@" >"$work/man.txt" 2>"$work/man.err" ||
        fail "man could not render $*"
    if [[ -s $work/man.err ]]; then
        cat "$work/man.err" >&2
        fail "man warns about the page"
    fi
    grep -q -- '--version' "$work/man.txt" || fail "the page renders without its options"
}
check_manual -l "$root/usr/share/man/man1/biorhythm.1.gz"
desktop-file-validate "$root/usr/share/applications/biorhythm.desktop" ||
    fail "the desktop entry is not valid"
appstreamcli validate --no-net "$root$metainfo" || fail "the AppStream metadata is not valid"
grep -q '<launchable type="desktop-id">biorhythm.desktop</launchable>' "$root$metainfo" ||
    fail "the AppStream metadata does not name the launcher"
echo "check-deb: lintian, files, dependencies, manual page, desktop entry and AppStream metadata"

if [[ $(id -u) -ne 0 ]]; then
    echo "check-deb: not root, so not installed with apt-get"
    exit 0
fi
if dpkg-query -W -f='${Status}' biorhythm 2>/dev/null | grep -q 'installed'; then
    echo "check-deb: a biorhythm package is installed already: left as it is, not installed again"
    exit 0
fi

# Installed as a person would, with its dependencies.
installed=1
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq "$deb" \
    >"$work/apt.log" || { cat "$work/apt.log" >&2; fail "apt-get could not install the package"; }
answer=$(/usr/bin/biorhythm --version)
[[ $answer == "biorhythm $version" ]] || fail "/usr/bin/biorhythm --version says '$answer'"
page=$(man -w biorhythm) || fail "man -w does not find the page"
[[ $page == /usr/share/man/man1/biorhythm.1.gz ]] || fail "man -w finds $page"
check_manual biorhythm
dpkg --verify biorhythm || fail "the installed files differ from the package's"
desktop-file-validate /usr/share/applications/biorhythm.desktop ||
    fail "the installed desktop entry is not valid"
appstreamcli validate --no-net "$metainfo" || fail "the installed AppStream metadata is not valid"
dpkg -L biorhythm >"$work/owned"

DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 purge -y -qq biorhythm \
    >"$work/apt.log" || { cat "$work/apt.log" >&2; fail "apt-get could not purge the package"; }
installed=0
! dpkg-query -W -f='${Status}' biorhythm 2>/dev/null | grep -q 'installed' ||
    fail "dpkg still knows biorhythm after the purge"
# Every file of the package is gone, and every folder that no other package owns.
while IFS= read -r path; do
    [[ -e $path ]] || continue
    if [[ -d $path ]] && dpkg -S "$path" >/dev/null 2>&1; then continue; fi
    fail "$path is left behind after the purge"
done <"$work/owned"
echo "check-deb: installed with apt-get, --version, man -w and man, dpkg --verify, purged clean"
