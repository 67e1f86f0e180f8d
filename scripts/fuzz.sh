#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs each fuzz target of the fuzz preset over its seed corpus for a bounded time:
#   scripts/fuzz.sh [SECONDS [TARGET...]]     (default 60 seconds each, every target)
# A crash, a leak, a time-out or a broken property ends it with a non-zero exit and prints the
# input that did it. New inputs go to a scratch folder, never into fuzz/corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(page_parser html_text cache_entry artwork_url cover_thumbnail)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The thumbnail target reaches the libvips module of this build, which is not installed.
export POMIRADIO_MODULE_DIR=$PWD/build/fuzz/modules

for target in "${targets[@]}"; do
    mkdir -p "$scratch/$target"
    options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1
             -artifact_prefix="$scratch/$target-")
    [ -f "fuzz/$target.dict" ] && options+=(-dict="fuzz/$target.dict")
    echo "fuzz: $target for ${seconds}s"
    suppressions=""
    [ -f "fuzz/$target.lsan" ] && suppressions="suppressions=$PWD/fuzz/$target.lsan"
    if ! LSAN_OPTIONS="$suppressions" "build/fuzz/fuzz/fuzz_$target" "${options[@]}" "$scratch/$target" "fuzz/corpus/$target" \
        > "$scratch/$target.log" 2>&1; then
        tail -n 60 "$scratch/$target.log"
        for artifact in "$scratch/$target"-*; do
            [ -f "$artifact" ] || continue
            echo "fuzz: $target failed on $(basename "$artifact") (base64):"
            base64 -w 0 "$artifact"
            echo
        done
        exit 1
    fi
    grep -E '^stat::number_of_executed_units|^Done' "$scratch/$target.log" || true
done
echo "fuzz: ${#targets[@]} targets clean"
