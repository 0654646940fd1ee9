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

missing=0
while IFS= read -r file; do
    [[ -f $file ]] || continue
    if ! head -2 "$file" | grep -q 'SPDX-License-Identifier: Apache-2.0'; then
        echo "no SPDX licence line: $file"
        missing=1
    fi
done < <(files | grep -E '\.(cpp|h|c|sh|cmake)$|(^|/)CMakeLists\.txt$|^(run|test|\.ci/run|fuzz/run|package/telvorin\.in)$')
exit $missing
