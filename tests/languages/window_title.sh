#!/usr/bin/env bash
# A launcher run's window title in the user's language: under LANG=ru_RU.UTF-8 the title
# names the run's folder with the catalogue's pattern, under C.UTF-8 in English.
#   window_title.sh <build folder>      (exit status 77, skipped, without the locale ru_RU.UTF-8)
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/xvfb.sh"
build=$1
source "$(dirname "$0")/russian_locale.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/biorhythm-title-XXXXXX")
cleanup() {
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "window_title: $*" >&2
    exit 1
}
start_xvfb "$work" || fail "no X server"

# The title of a launcher run's window under `locale`; the run is then ended with Esc.
title_under() {
    local locale=$1 before window pid title
    before=$(xdotool search --class biorhythm 2>/dev/null | sort || true)
    env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="$locale" XDG_DATA_HOME="$work/data-$locale" \
        "$build/biorhythm" --desktop-run </dev/null >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 100); do
        window=$(comm -13 <(echo "$before") <(xdotool search --class biorhythm 2>/dev/null | sort) |
            head -n 1)
        [[ -n $window ]] && title=$(xdotool getwindowname "$window") && [[ -n $title ]] && break
        sleep 0.1
    done
    [[ -n ${title:-} ]] || fail "no window under $locale"
    xdotool key --window "$window" Escape
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill "$pid" 2>/dev/null || true
    echo "$title"
}

# What the catalogue the build made says of a message.
catalogue() { LANGUAGE=ru LANG=ru_RU.UTF-8 TEXTDOMAINDIR=$build/locale gettext -d biorhythm -- "$1"; }

english=$(title_under C.UTF-8)
russian=$(title_under ru_RU.UTF-8)
# Each title names its run's folder, the one folder of its runs.
folder_of() { basename "$(find "$work/data-$1/biorhythm/runs" -mindepth 1 -maxdepth 1 -type d)"; }
[[ $english == "biorhythm - reports in $(folder_of C.UTF-8)" ]] ||
    fail "the English title is '$english'"
# The Russian title is the catalogue's pattern with the folder's name.
# shellcheck disable=SC2059
expected=$(printf "$(catalogue 'biorhythm - reports in %s')" "$(folder_of ru_RU.UTF-8)")
[[ $russian == "$expected" && $russian != "$english" ]] ||
    fail "the Russian title is '$russian', not '$expected'"
echo "window_title: '$english' and '$russian'"
