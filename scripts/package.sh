#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian package build/package/telvorin_<version>_<arch>.deb from
# the default build tree: installs what building it needs (scripts/setup.sh),
# builds what the package holds, and runs CPack.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target telvorin_package_contents
cpack --config build/default/CPackConfig.cmake -B build/package
ls build/package/telvorin_*.deb
