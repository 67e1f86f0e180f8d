#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a source file of the repository does not start with the licence line: "// SPDX-…"
# in C++, "# SPDX-…" in CMake files and scripts (after the "#!" line where there is one). Lists
# each file that lacks it.
set -euo pipefail
cd "$(dirname "$0")/.."
licence='SPDX-License-Identifier: MIT'

missing=0
while IFS= read -r -d '' file; do
    [ -f "$file" ] || continue
    case $file in
    *.cpp | *.h) expected="// $licence" ;;
    CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh | *.py) expected="# $licence" ;;
    *)
        # Any other script, known by its "#!".
        [ "$(head -c 2 "$file")" = '#!' ] || continue
        expected="# $licence"
        ;;
    esac
    first=$(head -n 1 "$file")
    [[ $first == '#!'* ]] && first=$(sed -n 2p "$file")
    if [ "$first" != "$expected" ]; then
        echo "no licence line: $file"
        missing=1
    fi
done < <(git ls-files -z -- . ':!:fuzz/corpus' ':!:tests/fixtures' ':!:docs')
[ $missing -eq 0 ] && echo "licence lines: every source file"
exit $missing
