#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the Debian packages a task needs (when missing), then configures
# and builds the given CMake presets.
#   scripts/setup.sh [PRESET...]          every group below, then build each preset
#                                         (./test, scripts/package.sh)
#   scripts/setup.sh --only GROUP...      those groups only, nothing built (./run)
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A groups=(
    # The console on the simulated reader: what ./run needs and no more (mold
    # links in a fraction of ld's time).
    [console]="cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev fonts-dejavu-core libssl-dev mold"
    # The reader libraries over PC/SC and libnfc, and the service PC/SC needs.
    [pcsc]="libpcsclite-dev pcscd"
    [nfc]="libnfc-dev"
    # The virtual reader behind the system's pcscd (./run pcsc --virtual):
    # vpcd, and ss to see whether pcscd and vpcd listen.
    [vpcd]="vsmartcard-vpcd iproute2"
    # The test suite and the benchmarks.
    [test]="qt6-base-private-dev libx11-dev libgtest-dev libgmock-dev libbenchmark-dev pcsc-tools libnfc-bin libnfc-examples libnfc-pn53x-examples libfreefare-bin"
    # Building and checking the Debian package.
    [package]="dpkg-dev file lintian desktop-file-utils appstream man-db"
    # The benchmarks' virtual display and window lookup (bench/*.sh only).
    [bench]="xvfb x11-utils"
    # The fuzz preset (fuzz/run only): clang and its libFuzzer runtime.
    [fuzz]="clang libclang-rt-14-dev"
)
all_groups=(console pcsc nfc vpcd test package)

install_groups() {
    local packages=() missing=() names=() group p
    for group in "$@"; do
        [[ -n "${groups[$group]:-}" ]] || { echo "setup.sh: unknown package group '$group'" >&2; exit 2; }
        read -ra names <<<"${groups[$group]}"
        packages+=("${names[@]}")
    done
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        local sudo=()
        [ "$(id -u)" -eq 0 ] || sudo=(sudo)
        "${sudo[@]}" apt-get update -qq
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

if [[ "${1:-}" == --only ]]; then
    shift
    install_groups "$@"
    exit 0
fi

install_groups "${all_groups[@]}"
for preset in "$@"; do
    echo "== configure: $preset"
    cmake --preset "$preset" >/dev/null
    echo "== build: $preset"
    cmake --build --preset "$preset"
done
