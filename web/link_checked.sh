#!/usr/bin/env bash
# Runs the page's link (its command line is the arguments) and fails it when Asyncify says its
# list of resumable functions names one the program does not have: the list is then out of
# date with the code, and a waiting function left out of it would fail only in the browser.
set -uo pipefail
output=$("$@" 2>&1)
status=$?
[[ -n $output ]] && printf '%s\n' "$output" >&2
if grep -q 'Asyncify onlylist contained' <<<"$output"; then
    echo "error: the ASYNCIFY_ONLY list in web/CMakeLists.txt names what the code no longer has" >&2
    exit 1
fi
exit "$status"
