# What the language tests share (sourced): they need the locale ru_RU.UTF-8, and without it
# they are skipped (CTest's status 77) with what generates it.
# shellcheck shell=bash
if ! locale -a 2>/dev/null | grep -qx 'ru_RU.utf8'; then
    echo "SKIPPED: the locale ru_RU.UTF-8 is not generated here; as root," \
        "scripts/install-deps.sh test generates it" >&2
    exit 77
fi
