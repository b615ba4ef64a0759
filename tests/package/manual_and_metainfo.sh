#!/usr/bin/env bash
# The build installed into a scratch prefix: its manual page renders without a warning from man,
# has an entry for every option that `biorhythm --help` names and the version `--version` prints; its
# AppStream metadata is valid (with and without the network check), is named by its id, names the
# desktop entry installed beside it, the MIT licence and a release of that version. The two install
# components (the packages biorhythm and biorhythm-window) share out every installed file; the
# terminal one alone needs no SDL2, and asked for a window it names the package to install.
#   manual_and_metainfo.sh <build folder>
set -euo pipefail
build=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/biorhythm-manual-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "manual_and_metainfo: $*" >&2
    exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
page=$prefix/share/man/man1/biorhythm.1.gz
[[ -s $page ]] || fail "no manual page installed"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$work/page.txt" 2>"$work/warnings" ||
    fail "man could not render the page"
if [[ -s $work/warnings ]]; then
    cat "$work/warnings" >&2
    fail "man warns about the page"
fi
# man's own hyphenation and line filling may split a word; the options are looked for unsplit.
LC_ALL=C.UTF-8 MANWIDTH=1000 man -l "$page" 2>/dev/null | sed 's/\xe2\x80\x90/-/g' >"$work/wide.txt"

"$prefix/bin/biorhythm" --help >"$work/help.txt"
mapfile -t options < <(grep -o -- '--[a-z0-9][a-z0-9-]*' "$work/help.txt" | sort -u)
[[ ${#options[@]} -gt 0 ]] || fail "--help names no option"
# Each has an entry of its own: a paragraph tagged with it (at the tag's indent of 7).
for option in "${options[@]}"; do
    grep -qE "^ {7}$option\b" "$work/wide.txt" || fail "the manual page has no entry for $option"
done
version=$("$prefix/bin/biorhythm" --version)
grep -q "^$version " "$work/wide.txt" || fail "the page's footer does not say '$version'"

metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
[[ ${#metainfo[@]} -eq 1 && -f ${metainfo[0]} ]] || fail "not one AppStream metadata file"
# Without --no-net every address in it is fetched too (screenshots, links): one that does not exist
# fails, as it fails for a distribution's checks.
for network in --no-net ""; do
    appstreamcli validate --pedantic $network "${metainfo[0]}" >"$work/validate.txt" || {
        cat "$work/validate.txt" >&2
        fail "the AppStream metadata is not valid (appstreamcli validate $network)"
    }
done
grep -q '<project_license>MIT</project_license>' "${metainfo[0]}" || fail "the metadata does not name MIT"
newest=$(sed -n 's:.*<release version="\([^"]*\)".*:\1:p' "${metainfo[0]}" | head -n 1)
[[ "biorhythm $newest" == "$version" ]] ||
    fail "the metadata's newest release is '$newest', the program says '$version'"
id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "${metainfo[0]}")
[[ $(basename "${metainfo[0]}") == "$id.metainfo.xml" ]] || fail "the file is not named by its id $id"
launcher=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "${metainfo[0]}")
[[ -n $launcher && -f $prefix/share/applications/$launcher ]] ||
    fail "the metadata's launcher '$launcher' is not installed"

# Each component installed alone: together they are the whole install, and no file is in both.
(cd "$prefix" && find . ! -type d | sort) >"$work/all.txt"
for component in terminal window; do
    mkdir -p "$work/$component"
    cmake --install "$build" --component "$component" --prefix "$work/$component" >/dev/null
    (cd "$work/$component" && find . ! -type d | sort) >"$work/$component.txt"
done
[[ -z $(comm -12 "$work/terminal.txt" "$work/window.txt") ]] ||
    fail "files in both components: $(comm -12 "$work/terminal.txt" "$work/window.txt" | xargs)"
sort -m "$work/terminal.txt" "$work/window.txt" | cmp -s - "$work/all.txt" ||
    fail "the components are not the whole install: $(sort -m "$work/terminal.txt" "$work/window.txt" |
        diff - "$work/all.txt" | grep '^[<>]' | xargs)"
for file in ./bin/biorhythm ./share/biorhythm/first.ecr ./share/man/man1/biorhythm.1.gz; do
    grep -qx "$file" "$work/terminal.txt" || fail "the terminal component lacks $file"
done
for file in ./libexec/biorhythm/biorhythm-window "./share/applications/$launcher" \
    "./share/metainfo/$id.metainfo.xml" ./share/icons/hicolor/64x64/apps/biorhythm.png; do
    grep -qx "$file" "$work/window.txt" || fail "the window component lacks $file"
done
while IFS= read -r file; do
    if readelf -d "$work/terminal/$file" 2>/dev/null | grep -q 'NEEDED.*libSDL2'; then
        fail "$file in the terminal component needs SDL2"
    fi
done <"$work/terminal.txt"
# Asked for a window without the window component, the program says which package has it.
for option in --window --desktop-run; do
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY "$work/terminal/bin/biorhythm" "$option" </dev/null \
        >/dev/null 2>"$work/err.txt" || status=$?
    [[ $status -eq 1 ]] || fail "biorhythm $option without the window program ended with $status"
    grep -q "install the package biorhythm-window" "$work/err.txt" ||
        fail "biorhythm $option without the window program says: $(cat "$work/err.txt")"
done
echo "manual_and_metainfo: page without warnings, ${#options[@]} options and $version, metadata of $launcher," \
    "$(wc -l <"$work/terminal.txt") terminal and $(wc -l <"$work/window.txt") window files"
