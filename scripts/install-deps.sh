#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing biorhythm need.
set -euo pipefail

packages=(
    cmake g++ make pkg-config git
    libgtest-dev libgmock-dev libbenchmark-dev
    clang clang-format libclang-rt-14-dev
    hershey-fonts-data console-setup-linux
    libchafa-dev libglib2.0-dev zlib1g-dev
    libvterm-dev tmux netpbm python3
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

command="apt-get install -y ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
    echo "biorhythm needs these Debian packages: ${missing[*]}" >&2
    echo "Install them as root, then run make again:" >&2
    echo "    sudo apt-get update && sudo DEBIAN_FRONTEND=noninteractive $command" >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# console-setup-linux pulls in keyboard-configuration, which would otherwise ask questions.
apt-get install -y -qq "${missing[@]}"
