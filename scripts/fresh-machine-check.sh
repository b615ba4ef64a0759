#!/usr/bin/env bash
# The README's two commands as a newcomer types them on a new Debian 12: a minimal bookworm root
# made with debootstrap, given only make and git, in an environment with nothing set (no LANG, as
# in a container or under `su -`). First root's `make run` in a terminal: the form must show and
# Esc must end it with status 0. Then a user's `make test`, which names what root must install;
# root runs the command printed, and the user's `make test` must pass. Then root's `make test`
# in its own checkout. What a machine that already has a package or a locale hides (a missing
# line in scripts/deps, a configure step that wants a test tool, a test relying on the caller's
# locale) is a failure here.
#   scripts/fresh-machine-check.sh [commit]     (default: HEAD of this checkout; needs root)
# The root lives in a scratch folder that is unmounted and removed on every way out.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$repo" rev-parse "${1:-HEAD}")
started=$SECONDS
say() { printf 'fresh-check [%4ds] %s\n' $((SECONDS - started)) "$*"; }

if [[ $(id -u) -ne 0 ]]; then
    echo "fresh-check: needs root (debootstrap, chroot and mounts)" >&2
    exit 1
fi
"$repo/scripts/install-deps.sh" fresh

source "$repo/scripts/lib/debian-root.sh"
socket=biorhythm-fresh-$$
cleanup() {
    local status=$?
    tmux -L "$socket" kill-server 2>/dev/null || true
    remove_debian_root
    say "done, status $status"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

say "debootstrap --variant=minbase bookworm"
make_debian_root bookworm biorhythm-fresh || exit 1
root=$debian_root
say "a minimal bookworm root from $debian_root_mirror in $root"
# The root's own environment: nothing of the host's (no LANG, no LC_*) but where its
# certificates are named.
environment=(CI="${CI:-}" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
for name in NODE_EXTRA_CA_CERTS SSL_CERT_FILE GIT_SSL_CAINFO CURL_CA_BUNDLE; do
    [[ -n ${!name:-} ]] && environment+=("$name=${!name}")
done
as_root=(HOME=/root USER=root LOGNAME=root)
user=newcomer
as_user=(HOME="/home/$user" USER="$user" LOGNAME="$user")
in_root() { chroot "$root" /usr/bin/env -i "${environment[@]}" "${as_root[@]}" "$@"; }
# What a step left installed: the root's packages and its size (the checkouts included).
footprint() {
    say "$(in_root dpkg-query -W -f '.\n' | wc -l) packages, $(du -sxm "$root" | cut -f1) MB in the root"
}
in_user() {
    chroot --userspec="$user:$user" "$root" /usr/bin/env -i "${environment[@]}" "${as_user[@]}" "$@"
}

say "apt-get install make git"
in_root bash -c 'export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq make git >/dev/null'

footprint
say "clone of $commit for root and for the user $user"
git clone -q --no-local "$repo" "$root/root/biorhythm"
git -C "$root/root/biorhythm" checkout -q --detach "$commit"
in_root useradd --create-home --shell /bin/bash "$user"
git clone -q --no-local "$repo" "$root/home/$user/biorhythm"
git -C "$root/home/$user/biorhythm" checkout -q --detach "$commit"
in_root chown -R "$user:$user" "/home/$user/biorhythm"

# `make run` as a person types it, in a terminal: a tmux pane of 80x24 on the host whose
# command is the chroot. The form must come up once the packages are in and the program is
# built; Esc must end the program with status 0.
say "make run in an 80x24 tmux pane"
# The pane's shell writes make's status to a file and stays, so that the pane can be read and
# the status told whether or not tmux keeps a dead pane.
cat >"$root/root/run.sh" <<'EOF'
cd /root/biorhythm && make run
echo $? >/root/run.status
exec sleep 3600
EOF
rm -f "$root/root/run.status"
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 24 -s run \
    "chroot '$root' /usr/bin/env -i ${environment[*]} ${as_root[*]} TERM=\"\$TERM\" TMUX=\"\$TMUX\" bash /root/run.sh"
pane() { tmux -L "$socket" capture-pane -p -S -40 -t run 2>/dev/null || true; }
form_shown=0
deadline=$((SECONDS + 3600))
while ((SECONDS < deadline)); do
    if grep -q "Your name:" <<<"$(pane)"; then
        form_shown=1
        break
    fi
    [[ -e $root/root/run.status ]] && break
    sleep 0.5
done
if [[ $form_shown -ne 1 ]]; then
    echo "fresh-check: the form did not show; the pane holds:" >&2
    pane >&2
    exit 1
fi
say "the form shows; Esc"
tmux -L "$socket" send-keys -t run Escape
for ((i = 0; i < 100; i++)); do
    [[ -s $root/root/run.status ]] && break
    sleep 0.1
done
run_status=$(cat "$root/root/run.status" 2>/dev/null || true)
if [[ $run_status != 0 ]]; then
    echo "fresh-check: make run ended with status '${run_status:-none: still running}' 10 s after Esc; the pane holds:" >&2
    pane >&2
    exit 1
fi
tmux -L "$socket" kill-server 2>/dev/null || true
say "make run ended with status 0 after Esc"
footprint

# The user cannot install packages: `make test` stops and prints the command for root, which
# root runs as printed (the lines indented under "Install them as root"), sudo being root here.
say "make test as $user, who is told what root must install"
log=$root/home/$user/first-make-test.log
if in_user bash -c 'cd ~/biorhythm && make test' >"$log" 2>&1; then
    say "make test as $user passed without an install"
else
    mapfile -t commands < <(sed -n '/^Install them as root/,/^[^ ]/{/^    /s/^    //p}' "$log")
    if [[ ${#commands[@]} -eq 0 ]]; then
        echo "fresh-check: make test as $user failed without naming an install command:" >&2
        tail -n 40 "$log" >&2
        exit 1
    fi
    for command in "${commands[@]}"; do
        say "root runs: $command"
        # shellcheck disable=SC2016 # $@ is the inner shell's
        in_root bash -c 'sudo() { env "$@"; }; '"$command"
    done
    say "make test as $user again"
    in_user bash -c 'cd ~/biorhythm && make test'
    say "make test as $user passed"
    footprint
fi

say "make test as root"
in_root bash -c 'cd /root/biorhythm && make test'
say "make test as root passed"
