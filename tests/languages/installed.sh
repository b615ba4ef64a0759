#!/usr/bin/env bash
# The installed program finds its catalogues under its prefix's share/locale, wherever the
# prefix is, and the installed launcher names it in Russian too.
#   installed.sh <build folder>      (exit status 77, skipped, without the locale ru_RU.UTF-8)
set -euo pipefail
build=$1
if ! locale -a 2>/dev/null | grep -qx 'ru_RU.utf8'; then
    echo "SKIPPED: the locale ru_RU.UTF-8 is not generated here; as root," \
        "scripts/install-deps.sh test generates it" >&2
    exit 77
fi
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
    russian_value=$(sed -n "s/^$key\[ru\]=//p" "$entry")
    [[ -n $russian_value ]] || fail "no $key[ru] in the desktop entry"
    [[ $russian_value != "$english_value" ]] || fail "$key[ru] is the English $key"
    LC_ALL=C.UTF-8 grep -q '[абвгдеёжзийклмнопрстуфхцчшщыьэюя]' <<<"$russian_value" ||
        fail "$key[ru] is not in Russian: $russian_value"
done
echo "installed: catalogue found under $prefix, desktop entry in Russian too"
