#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How long pomiOnAir takes from its start until its main window, with a cached reading, is on
# the screen, beside the minimal Qt Widgets program (bench/MinimalQtProgram.cpp), as a user
# sees it: both on one Xvfb display of their own under openbox, with a session bus and private
# XDG folders, timed by bench's onair_bench until each says its main window is made and until
# that window's first frame is drawn on the display, their repetitions interleaved so that a
# change of load meets both alike. pomiOnAir's launch fetch reads the sample page over loopback
# HTTPS. Prints each median and pomiOnAir's against the minimal program's.
#
#   scripts/measure-start.sh [BUILD_DIR] [REPETITIONS]   (defaults: build/dev, 5)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/dev}")
repetitions=${2:-5}

if [[ -z "${POMI_MEASURE_INNER:-}" ]]; then
    cmake --build "$build" --target onair_bench >/dev/null
    exec env POMI_MEASURE_INNER=1 xvfb-run -a -s '-screen 0 1920x1080x24' "$0" "$build" "$repetitions"
fi

runtime=$(mktemp -d /tmp/pomi-start-XXXXXX)
chmod 700 "$runtime"
openbox >/dev/null 2>&1 &
openbox=$!
trap 'kill "$openbox"; wait "$openbox" || true; rm -rf "$runtime"' EXIT
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do sleep 0.1; done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
# A session bus of their own, as a desktop session has.
XDG_RUNTIME_DIR=$runtime dbus-run-session -- "$build/bench/onair_bench" --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null |
    awk -F, '/_median"/ {
        name = $1; gsub(/"|\/iterations:[0-9]+|\/manual_time_median/, "", name)
        time[name] = $3; printf "%-24s %8.1f ms\n", name, $3
    }
    END {
        printf "made:        pomiOnAir %.2f x the minimal program\n", time["onAirStart"] / time["minimalQtStart"]
        printf "first frame: pomiOnAir %.2f x the minimal program\n", time["onAirFirstFrame"] / time["minimalQtFirstFrame"]
    }'
