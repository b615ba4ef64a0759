#!/usr/bin/env bash
# A catalogue that is not ours cannot steer the program: translations whose placeholders are not
# the original's are not used, a language or locale named as a path is ignored, and the "locale"
# folder beside a program outside its build tree is not read.
#   hostile_catalogue.sh <build folder>      (exit status 77, skipped, without ru_RU.UTF-8)
set -euo pipefail
build=$1
source "$(dirname "$0")/russian_locale.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/biorhythm-hostile-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "hostile_catalogue: $*" >&2
    exit 1
}

# Translations that would read arguments never given, or write through %n.
mkdir -p "$work/evil/ru/LC_MESSAGES"
cat >"$work/evil.po" <<'PO'
msgid ""
msgstr "Content-Type: text/plain; charset=UTF-8\n"

msgid "\"%s\" is not a date as D.M.YYYY (for example 12.5.1975)"
msgstr "EVIL %s %s %s %s %n %s"

msgid "the form cannot hold \"%s\" of the name: left out"
msgstr "EVIL %d"

msgid "cannot write %s: %s"
msgstr "EVIL %s"

msgid "\"%s\" is not an option"
msgstr "ЧУЖОЙ «%s»"

msgid "Computes biorhythms: type a name, a date of birth and a period of up to 366\n"
"days, and the chart of that period is shown. The result file bio.tab in the\n"
"current folder is created (or emptied) at start; the report of each accepted\n"
"request is appended to it. F1 shows help, Esc leaves.\n"
"Runs in the terminal it is started from (at least 80x24 characters), or in a\n"
"window on the desktop when started without one; the mouse moves between the\n"
"fields and its left button acts as Enter.\n"
"\n"
"  --window   show it in a desktop window (F11 or Alt+Enter: full screen;\n"
"             Ctrl+F5 saves a screenshot in the current folder; Ctrl+V and\n"
"             Shift+Insert type the clipboard's first line)\n"
"  --terminal run it in this terminal\n"
"  --desktop-run  as the desktop's launcher starts it: a window, working in a\n"
"             new folder under ~/.local/share/biorhythm/runs, so that the\n"
"             reports of earlier runs are kept\n"
msgstr "EVIL %s%s%s%s%s%s%s%s%n\n"
PO
msgfmt -o "$work/evil/ru/LC_MESSAGES/biorhythm.mo" "$work/evil.po"

quiet() { env -u LANGUAGE -u LC_ALL -u LC_MESSAGES "$@"; }
# The program copied where anyone might have put a "locale" beside it: not a build tree.
mkdir "$work/copy"
cp "$build/biorhythm" "$work/copy/"
cp -r "$work/evil" "$work/copy/locale"
out=$(quiet LANG=ru_RU.UTF-8 "$work/copy/biorhythm" --help) || fail "--help failed: $?"
[[ $out != *EVIL* ]] || fail "a catalogue beside a program outside its build tree was read"

# The same, as a build tree (whose catalogues are read): the translations whose placeholders
# differ give way to the original; one that matches is used.
touch "$work/copy/CMakeCache.txt"
set +e
out=$(quiet LANG=ru_RU.UTF-8 "$work/copy/biorhythm" --help 2>&1)
status=$?
set -e
[[ $status -eq 0 ]] || fail "--help with a hostile catalogue ended with $status"
[[ $out == *EVIL* ]] || fail "the build tree's catalogue was not read"
err=$(quiet LANG=ru_RU.UTF-8 "$work/copy/biorhythm" --report 'Jé' 1.1.1960 x 1.2.1991 2>&1) &&
    fail "a malformed date was taken"
[[ $err == *'"x" is not a date as D.M.YYYY (for example 12.5.1975)'* ]] ||
    fail "a translation with other placeholders was used: $err"
err=$(quiet LANG=ru_RU.UTF-8 "$work/copy/biorhythm" --bogus 2>&1) && fail "--bogus was taken"
[[ $err == *'ЧУЖОЙ «--bogus»'* ]] || fail "a translation with the same placeholders was not used: $err"

# A language or a locale named as a path is no language: the catalogue at its end is not read.
mkdir -p "$work/x/LC_MESSAGES"
cp "$work/evil/ru/LC_MESSAGES/biorhythm.mo" "$work/x/LC_MESSAGES/"
for setting in "LANGUAGE=../../../../../../../../..$work/x" "LC_MESSAGES=../../../../../../..$work/x"; do
    err=$(env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=C.UTF-8 "$setting" \
        "$build/biorhythm" --bogus 2>&1) && fail "--bogus was taken"
    [[ $err != *ЧУЖОЙ* ]] || fail "$setting loaded a catalogue from a path"
done
echo "hostile catalogues are not used"
