#!/usr/bin/env bash
# The build installed into a scratch prefix: its manual page renders without a warning from man,
# has an entry for every option that `biorhythm --help` names and the version `--version` prints; its
# AppStream metadata is valid, is named by its id, and names the desktop entry installed beside it.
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
appstreamcli validate --no-net "${metainfo[0]}" >"$work/validate.txt" || {
    cat "$work/validate.txt" >&2
    fail "the AppStream metadata is not valid"
}
id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "${metainfo[0]}")
[[ $(basename "${metainfo[0]}") == "$id.metainfo.xml" ]] || fail "the file is not named by its id $id"
launcher=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "${metainfo[0]}")
[[ -n $launcher && -f $prefix/share/applications/$launcher ]] ||
    fail "the metadata's launcher '$launcher' is not installed"
echo "manual_and_metainfo: page without warnings, ${#options[@]} options and $version, metadata of $launcher"
