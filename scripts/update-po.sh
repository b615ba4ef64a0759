#!/usr/bin/env bash
# Extracts our messages into po/biorhythm.pot and brings every language's .po up to date with
# it, for a translator to fill in: the C++ sources' tr()/trn() texts (xgettext), the page's
# script's (xgettext, JavaScript) and its HTML's texts (scripts/page-messages.py).
#   scripts/update-po.sh [output.pot]     (default: po/biorhythm.pot, and the .po files merged)
# With an output named, only that template is written: the test of the catalogues uses it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
pot=${1:-po/biorhythm.pot}
work=$(mktemp -d "${TMPDIR:-/tmp}/biorhythm-po-XXXXXX")
trap 'rm -rf "$work"' EXIT

# shellcheck disable=SC2054 # trn:1,2 is one argument: xgettext's plural form
keywords=(--keyword= --keyword=tr --keyword=trn:1,2 --keyword=marked --keyword=format)
common=(--from-code=UTF-8 --add-comments=TRANSLATORS: --sort-by-file --package-name=biorhythm)
find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort >"$work/cpp"
find web -name '*.js' | LC_ALL=C sort >"$work/js"
xgettext "${common[@]}" "${keywords[@]}" --language=C++ --files-from="$work/cpp" -o "$work/cpp.pot"
xgettext "${common[@]}" "${keywords[@]}" --language=JavaScript --files-from="$work/js" \
    -o "$work/js.pot"
scripts/page-messages.py web/index.html "$work/html.pot"
parts=()
for part in "$work"/cpp.pot "$work"/js.pot "$work"/html.pot; do [[ -f $part ]] && parts+=("$part"); done
msgcat --use-first --sort-by-file "${parts[@]}" -o "$work/all.pot"
# msgcat keeps the first header; the template says whose it is, in UTF-8.
sed -e 's/^"Content-Type: text\/plain; charset=CHARSET\\n"$/"Content-Type: text\/plain; charset=UTF-8\\n"/' \
    -e '1,4d' "$work/all.pot" | { echo "# biorhythm's own messages, for translation (scripts/update-po.sh makes this file)."; cat; } >"$pot"
[[ $# -gt 0 ]] && exit 0

while read -r language; do
    [[ -z $language || $language == \#* ]] && continue
    msgmerge --quiet --update --backup=none --sort-by-file "po/$language.po" "$pot"
    echo "po/$language.po: $(msgfmt --statistics -o /dev/null "po/$language.po" 2>&1)"
done <po/LINGUAS
