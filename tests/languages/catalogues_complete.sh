#!/usr/bin/env bash
# Every message the sources and the page mark for translation has a checked translation in
# every language of po/LINGUAS: none missing, none fuzzy, the formats agreeing (msgfmt --check).
#   catalogues_complete.sh <source folder>
set -euo pipefail
source=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/biorhythm-catalogues-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$source/scripts/update-po.sh" "$work/biorhythm.pot"
[[ $(grep -c '^msgid ' "$work/biorhythm.pot") -gt 1 ]] || { echo "no messages extracted" >&2; exit 1; }
failed=0
while read -r language; do
    [[ -z $language || $language == \#* ]] && continue
    po=$source/po/$language.po
    msgmerge --quiet --no-fuzzy-matching "$po" "$work/biorhythm.pot" -o "$work/$language.po"
    msgfmt --check -o /dev/null "$work/$language.po" || failed=1
    for kind in untranslated only-fuzzy; do
        # What msgattrib keeps beyond the header entry are the messages at fault.
        msgattrib --$kind --no-obsolete --no-location "$work/$language.po" -o "$work/$kind.po"
        if [[ -f $work/$kind.po && $(grep -c '^msgid ' "$work/$kind.po") -gt 1 ]]; then
            echo "po/$language.po: ${kind#only-} messages (scripts/update-po.sh, then translate):" >&2
            sed -n '/^msgid ""$/,/^$/d; /^#, fuzzy$/d; /^# /d; p' "$work/$kind.po" >&2
            failed=1
        fi
    done
done <"$source/po/LINGUAS"
[[ $failed -eq 0 ]] && echo "every message is translated into: $(grep -v '^#' "$source/po/LINGUAS" | tr '\n' ' ')"
exit $failed
