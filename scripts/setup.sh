#!/usr/bin/env bash
# Installs the Debian packages the build needs (when missing), then configures
# and builds the given CMake preset. Used by ./run and ./test.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-private-dev libgl-dev libx11-dev fonts-dejavu-core libgtest-dev libgmock-dev libbenchmark-dev pcscd libpcsclite-dev vsmartcard-vpcd pcsc-tools libnfc-dev libnfc-bin libnfc-examples libnfc-pn53x-examples dpkg-dev file lintian desktop-file-utils appstream man-db)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

for preset in "$@"; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
done
