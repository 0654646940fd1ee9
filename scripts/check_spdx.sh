#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# Lists every source file of the tree whose first two lines lack the SPDX
# licence line, and fails if there is one. Shell scripts keep their #! line
# first, so the licence line may be the second.
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    files() { git ls-files --cached --others --exclude-standard; }
else
    files() { find . -path ./build -prune -o -type f -print | sed 's|^\./||'; }
fi

# One awk over all the files (through xargs) rather than two processes a
# file: it prints each file whose first two lines lack the licence line (an
# empty file has no first line: it is named apart).
missing=$({ files | grep -E '\.(cpp|h|c|sh|cmake)$|(^|/)CMakeLists\.txt$|^(run|test|\.ci/run|fuzz/run|package/telvorin\.in)$' |
    while IFS= read -r file; do
        [[ -f $file ]] || continue
        if [[ -s $file ]]; then printf '%s\0' "$file"; else echo "$file" >&3; fi
    done |
    xargs -0 -r awk '
        FNR == 1 { if (file != "" && !ok) print file; file = FILENAME; ok = 0 }
        FNR <= 2 && /SPDX-License-Identifier: Apache-2\.0/ { ok = 1 }
        END { if (file != "" && !ok) print file }'; } 3>&1)
[[ -z "$missing" ]] || { sed 's/^/no SPDX licence line: /' <<<"$missing"; exit 1; }
