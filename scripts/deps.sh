#!/usr/bin/env bash
# Installs what the build needs from Debian's packages when run as root on a
# fresh machine; otherwise says what is missing.
set -euo pipefail

packages=(cmake ninja-build g++ googletest g++-powerpc-linux-gnu qemu-user-static
          libcli11-dev libtomlplusplus-dev nlohmann-json3-dev)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
