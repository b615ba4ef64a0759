#!/usr/bin/env bash
# The installed program finds its catalogues under its prefix's share/locale, wherever the
# prefix is; the installed launcher, manual page and AppStream metadata are in Russian too.
#   installed.sh <build folder>      (exit status 77, skipped, without the locale ru_RU.UTF-8)
set -euo pipefail
build=$1
source "$(dirname "$0")/russian_locale.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/biorhythm-installed-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "languages_installed: $*" >&2
    exit 1
}
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
[[ -s $prefix/share/locale/ru/LC_MESSAGES/biorhythm.mo ]] || fail "no Russian catalogue installed"

quiet() { env -u LANGUAGE -u LC_ALL -u LC_MESSAGES "$@"; }
english=$(quiet LANG=C.UTF-8 "$prefix/bin/biorhythm" --help)
russian=$(quiet LANG=ru_RU.UTF-8 "$prefix/bin/biorhythm" --help)
built=$(quiet LANG=ru_RU.UTF-8 "$build/biorhythm" --help)
[[ $russian != "$english" ]] || fail "the installed program did not find its catalogue"
[[ $russian == "$built" ]] || fail "the installed program's Russian differs from the build's"
# Its catalogue and nobody else's: moved away, the program speaks English again (unless the
# prefix it was built for has one installed, which it falls back to).
configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
if [[ ! -e $configured/share/locale/ru/LC_MESSAGES/biorhythm.mo ]]; then
    mv "$prefix/share/locale" "$work/away"
    [[ $(quiet LANG=ru_RU.UTF-8 "$prefix/bin/biorhythm" --help) == "$english" ]] ||
        fail "the installed program found a catalogue that is not under its prefix"
    mv "$work/away" "$prefix/share/locale"
fi

entry=$prefix/share/applications/biorhythm.desktop
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
for key in Name GenericName Comment; do
    english_value=$(sed -n "s/^$key=//p" "$entry")
    russian_value=$(sed -n "s/^${key}\[ru\]=//p" "$entry")
    [[ -n $russian_value ]] || fail "no ${key}[ru] in the desktop entry"
    [[ $russian_value != "$english_value" ]] || fail "${key}[ru] is the English $key"
    LC_ALL=C.UTF-8 grep -q '[абвгдеёжзийклмнопрстуфхцчшщыьэюя]' <<<"$russian_value" ||
        fail "${key}[ru] is not in Russian: $russian_value"
done
# The Russian manual page: the one man finds for a Russian reader, without man's warnings, with
# an entry for every option the Russian --help names.
page=$prefix/share/man/ru/man1/biorhythm.1.gz
[[ -s $page ]] || fail "no Russian manual page installed"
found=$(quiet LANG=ru_RU.UTF-8 MANPATH="$prefix/share/man" man -w biorhythm)
[[ $found == "$page" ]] || fail "man finds $found for a Russian reader, not $page"
LC_ALL=ru_RU.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$work/page.txt" 2>"$work/warnings" ||
    fail "man could not render the Russian page"
if [[ -s $work/warnings ]]; then
    cat "$work/warnings" >&2
    fail "man warns about the Russian page"
fi
LC_ALL=ru_RU.UTF-8 MANWIDTH=1000 man -l "$page" 2>/dev/null | sed 's/\xe2\x80\x90/-/g' >"$work/wide.txt"
grep -q '^ОПИСАНИЕ' "$work/wide.txt" || fail "the Russian page has no ОПИСАНИЕ"
while read -r option; do
    grep -qE "^ {7}$option\b" "$work/wide.txt" || fail "the Russian page has no entry for $option"
done < <(grep -o -- '--[a-z0-9][a-z0-9-]*' <<<"$russian" | sort -u)
version=$("$prefix/bin/biorhythm" --version)
grep -q "^$version " "$work/wide.txt" || fail "the Russian page's footer does not say '$version'"

# The AppStream metadata speaks Russian too.
metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
for element in name summary p; do
    grep -q "<$element xml:lang=\"ru\">" "${metainfo[0]}" || fail "no Russian <$element> in the metadata"
done
echo "installed: catalogue found under $prefix; desktop entry, manual page and metadata in Russian"
