# A new minimal Debian machine in a folder, for the checks that must start where a newcomer or a
# package's user starts (sourced; needs root): `make_debian_root SUITE NAME` debootstraps SUITE
# from the mirror the host's own apt uses, with the same archives, apt settings and extra
# certificates, mounts /proc, /sys, /dev, /dev/pts and a /dev/shm into it, and sets
# debian_root (and debian_root_mirror, where it came from); `mount_in_root TARGET mount-arguments...` mounts more; `remove_debian_root`
# (from the script's exit trap) ends whatever still runs there, unmounts in reverse order and
# removes the folder only once nothing is mounted in it.
# shellcheck shell=bash
debian_root=""
debian_root_mirror=""
debian_root_mounts=()

# "URI SUITE" for SUITE, SUITE-updates and SUITE-security, as the host's apt sources name them
# (one-line sources.list entries or deb822 .sources files).
debian_root_archives() {
    python3 - "$1" <<'EOF'
import glob, sys
suite = sys.argv[1]
entries = []  # (uri, suites)
for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    try:
        lines = open(path).read().splitlines()
    except OSError:
        continue
    for line in lines:
        words = line.split("#")[0].split()
        if words[:1] != ["deb"]:
            continue
        words = [w for w in words[1:] if not w.startswith("[")]
        if len(words) >= 2:
            entries.append((words[0], [words[1]]))
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    stanza = {}
    for line in open(path).read().splitlines() + [""]:
        if line.startswith("#"):
            continue
        if not line.strip():
            if "deb" in stanza.get("types", "").split() and stanza.get("enabled", "yes") != "no":
                for uri in stanza.get("uris", "").split():
                    entries.append((uri, stanza.get("suites", "").split()))
            stanza = {}
        elif ":" in line and not line[0].isspace():
            key, value = line.split(":", 1)
            stanza[key.strip().lower()] = value.strip()
for wanted in (suite, suite + "-updates", suite + "-security"):
    uri = next((u for u, s in entries if wanted in s), "")
    if uri:
        print(uri.rstrip("/"), wanted)
EOF
}

# Says why and returns 1 when the host names no archive of SUITE or debootstrap fails.
make_debian_root() {
    local suite=$1 name=$2 archives mirror
    mapfile -t archives < <(debian_root_archives "$suite")
    mirror=$(printf '%s\n' "${archives[@]}" | awk -v suite="$suite" '$2 == suite {print $1; exit}')
    if [[ -z $mirror ]]; then
        echo "the host's apt sources name no $suite archive to make a root from" >&2
        return 1
    fi
    debian_root=$(mktemp -d "/var/tmp/$name.XXXXXX")
    chmod 755 "$debian_root" # apt downloads as the user _apt, who must reach the root's folders
    if ! debootstrap --variant=minbase "$suite" "$debian_root" "$mirror" >"$debian_root.log" 2>&1; then
        tail -n 20 "$debian_root.log" >&2
        rm -f "$debian_root.log"
        echo "debootstrap could not make a $suite root from $mirror" >&2
        return 1
    fi
    rm -f "$debian_root.log"
    # The archives a Debian install has (the release, its updates, its security fixes), the
    # host's apt settings (how it reaches its mirror) and the certificates it trusts beyond
    # Debian's own, so that the root reaches what the host reaches, the npm registry among them.
    printf 'deb %s main\n' "${archives[@]}" >"$debian_root/etc/apt/sources.list"
    cp -a /etc/apt/apt.conf.d/. "$debian_root/etc/apt/apt.conf.d/"
    mkdir -p "$debian_root/usr/local/share/ca-certificates"
    cp -a /usr/local/share/ca-certificates/. "$debian_root/usr/local/share/ca-certificates/" \
        2>/dev/null || true
    cp /etc/resolv.conf "$debian_root/etc/resolv.conf"
    mount_in_root /proc -t proc proc
    mount_in_root /sys -t sysfs sysfs
    mount_in_root /dev --bind /dev
    mount_in_root /dev/pts --bind /dev/pts
    mount_in_root /dev/shm -t tmpfs -o mode=1777 tmpfs
    # shellcheck disable=SC2034 # read by the scripts that source this
    debian_root_mirror=$mirror
}

mount_in_root() { # mount_in_root TARGET mount-arguments...
    local target=$debian_root$1
    shift
    mkdir -p "$target"
    mount "$@" "$target"
    debian_root_mounts+=("$target")
}

remove_debian_root() {
    [[ -n $debian_root ]] || return 0
    # Whatever still runs in the root (a test's X server, a window left open) holds its mounts.
    local pid i
    for pid in /proc/[0-9]*; do
        if [[ $(readlink "$pid/root" 2>/dev/null) == "$debian_root" ]]; then
            kill -9 "${pid#/proc/}" 2>/dev/null || true
        fi
    done
    for ((i = ${#debian_root_mounts[@]} - 1; i >= 0; i--)); do
        umount "${debian_root_mounts[i]}" 2>/dev/null || umount -l "${debian_root_mounts[i]}" \
            2>/dev/null || true
    done
    debian_root_mounts=()
    if findmnt -rn -o TARGET | grep -q "^$debian_root"; then
        echo "$debian_root still has mounts; left in place" >&2
    else
        rm -rf --one-file-system "$debian_root"
    fi
    rm -f "$debian_root.log"
    debian_root=""
}
