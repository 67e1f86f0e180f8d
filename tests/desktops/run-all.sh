#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs each desktop's script (every script in this folder but the shared ones), each bounded in
# time, and fails when any of them fails. A desktop that cannot run here says so and counts as
# neither. Needs the programs built (scripts/test.sh, or BUILD=folder).
set -uo pipefail
cd "$(dirname "$0")"

passed=0
failed=0
for script in *.sh; do
    case $script in common.sh | run-all.sh) continue ;; esac
    name=${script%.sh}
    echo "== $name"
    if timeout --kill-after=10 300 "./$script"; then
        passed=$((passed + 1))
    else
        echo "desktop $name: FAILED"
        failed=$((failed + 1))
    fi
done
echo "desktops: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
