#!/usr/bin/env bash
# Installs the Debian packages that what you are about to do needs, one list per purpose.
#   scripts/install-deps.sh [purpose...]    (default: build; "all" is every list)
# The lists are scripts/deps/<purpose>.txt: build (build and run), test, fuzz, bench, check,
# and whatever other lists live there. A list names packages one a line; "{clang}" in a name is
# the major version of the installed clang, so no compiler version is written down anywhere.
# "package?command" asks for the package only where the command is not already on the PATH:
# Debian's npm is a package of its own, while other builds of Node.js (NodeSource's) carry npm
# and conflict with Debian's.
# A line "locale:ru_RU.UTF-8" names a locale to generate rather than a package (the tests run
# the program in the languages of its catalogues).
# As root, what is missing is installed with apt-get; otherwise the command to run is printed
# and the script fails, so a make target stops before a build that could not succeed.
set -euo pipefail

lists=$(cd "$(dirname "$0")" && pwd)/deps
known_lists() { for f in "$lists"/*.txt; do basename "$f" .txt; done | tr '\n' ' '; }

purposes=("$@")
[[ ${#purposes[@]} -eq 0 ]] && purposes=(build)
if [[ " ${purposes[*]} " == *" all "* ]]; then
    read -r -a purposes <<<"$(known_lists)"
fi

declare -A seen=()
plain=()       # packages named as they are
derived=()     # packages whose name depends on what is installed
locales=()     # locales to generate
for purpose in "${purposes[@]}"; do
    list=$lists/$purpose.txt
    if [[ ! -f $list ]]; then
        echo "install-deps: no package list '$purpose'; the lists are: $(known_lists)" >&2
        exit 2
    fi
    while IFS= read -r line || [[ -n $line ]]; do
        line=${line%%#*}
        for package in $line; do
            [[ -n ${seen[$package]:-} ]] && continue
            seen[$package]=1
            if [[ $package == locale:* ]]; then
                locales+=("${package#locale:}")
                continue
            fi
            if [[ $package == *"?"* ]]; then
                command -v "${package#*\?}" >/dev/null 2>&1 && continue
                package=${package%%\?*}
            fi
            if [[ $package == *"{"* ]]; then derived+=("$package"); else plain+=("$package"); fi
        done
    done <"$list"
done

is_installed() {
    [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true) == "install ok installed" ]]
}

# The major version of the installed clang; before clang is installed, that of the clang apt
# would install (its package depends on clang-N).
clang_major() {
    local major=""
    if command -v clang >/dev/null 2>&1; then
        major=$(clang --version 2>/dev/null | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' |
            head -n 1)
    fi
    if [[ -z $major ]] && command -v apt-cache >/dev/null 2>&1; then
        major=$(apt-cache depends clang 2>/dev/null |
            sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n 1)
    fi
    echo "$major"
}

# A derived name with its placeholders filled in; fails when one cannot be told yet.
resolve() {
    local package=$1
    if [[ $package == *"{clang}"* ]]; then
        local major
        major=$(clang_major)
        [[ -n $major ]] || return 1
        package=${package//\{clang\}/$major}
    fi
    echo "$package"
}

missing_of() {
    local package
    for package in "$@"; do is_installed "$package" || echo "$package"; done
}

# Another apt may hold the lock for a while (an unattended upgrade): wait for it, then retry.
apt_get() {
    local attempt
    for attempt in 1 2 3 4 5; do
        apt-get -o DPkg::Lock::Timeout=300 "$@" && return 0
        echo "install-deps: apt-get $1 failed (attempt $attempt), retrying" >&2
        sleep 10
    done
    return 1
}

updated=0
install() {
    [[ $# -eq 0 ]] && return 0
    echo "Installing: $*"
    export DEBIAN_FRONTEND=noninteractive  # console-setup-linux would otherwise ask questions
    [[ $updated -eq 1 ]] || apt_get update -qq
    updated=1
    apt_get install -y -qq "$@"
}

# "ru_RU.UTF-8" is listed by `locale -a` as "ru_RU.utf8".
locale_missing() {
    local name=${1%%.*} codeset=${1#*.}
    codeset=$(echo "$codeset" | tr '[:upper:]' '[:lower:]' | tr -d -)
    ! locale -a 2>/dev/null | grep -qx "$name.$codeset"
}
missing_locales=()
for wanted in "${locales[@]}"; do
    locale_missing "$wanted" && missing_locales+=("$wanted")
done

# Each locale goes into /etc/locale.gen too, so that the next locale-gen (an upgrade of the
# locales package runs one) keeps it.
generate_locales() {
    local wanted
    for wanted in "$@"; do
        echo "Generating the locale $wanted"
        if [[ -f /etc/locale.gen ]]; then
            local line="$wanted ${wanted#*.}"
            if grep -q "^# *$line\$" /etc/locale.gen; then
                sed -i "s/^# *$line\$/$line/" /etc/locale.gen
            elif ! grep -q "^$line\$" /etc/locale.gen; then
                echo "$line" >>/etc/locale.gen
            fi
        fi
        if command -v locale-gen >/dev/null 2>&1 && [[ -f /etc/locale.gen ]]; then
            locale-gen >/dev/null
        else
            localedef -i "${wanted%%.*}" -c -f "${wanted#*.}" "$wanted"
        fi
    done
}

mapfile -t missing < <(missing_of "${plain[@]}")

if [[ $(id -u) -ne 0 ]]; then
    unresolved=()
    for package in "${derived[@]}"; do
        if name=$(resolve "$package"); then
            is_installed "$name" || missing+=("$name")
        else
            unresolved+=("$package")
        fi
    done
    if [[ ${#missing[@]} -eq 0 && ${#unresolved[@]} -eq 0 && ${#missing_locales[@]} -eq 0 ]]; then
        exit 0
    fi
    # What root must run, whole: the packages, then the locales (their lines in /etc/locale.gen,
    # so that the locales package's next locale-gen keeps them), one command a line.
    commands=()
    if [[ ${#missing[@]} -gt 0 ]]; then
        echo "biorhythm (${purposes[*]}) needs these Debian packages: ${missing[*]}" >&2
        commands+=("sudo apt-get update && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y ${missing[*]}")
    fi
    for package in "${unresolved[@]}"; do
        echo "  and then $package, where {clang} is the major version of the installed clang" >&2
    done
    if [[ ${#missing_locales[@]} -gt 0 ]]; then
        echo "biorhythm (${purposes[*]}) needs these locales: ${missing_locales[*]}" >&2
        lines=()
        for wanted in "${missing_locales[@]}"; do lines+=("'$wanted ${wanted#*.}'"); done
        commands+=("printf '%s\\n' ${lines[*]} | sudo tee -a /etc/locale.gen >/dev/null && sudo locale-gen")
    fi
    echo "Install them as root, then run make again:" >&2
    printf '    %s\n' "${commands[@]}" >&2
    echo "or let this script do it: sudo scripts/install-deps.sh ${purposes[*]}" >&2
    exit 1
fi

install "${missing[@]}"
# Names that depend on what is installed are settled once the plain packages are in.
late=()
for package in "${derived[@]}"; do
    if ! name=$(resolve "$package"); then
        echo "install-deps: cannot tell what $package is (no clang installed?)" >&2
        exit 1
    fi
    is_installed "$name" || late+=("$name")
done
install "${late[@]}"
# The locales are generated once their package (locales) is in.
missing_locales=()
for wanted in "${locales[@]}"; do
    locale_missing "$wanted" && missing_locales+=("$wanted")
done
[[ ${#missing_locales[@]} -eq 0 ]] || generate_locales "${missing_locales[@]}"
