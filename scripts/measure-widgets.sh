#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What each placed widget costs the widget host while it idles: the host runs once with 4 and
# once with 64 widgets (over the three stations, read from the sample J-WAVE page over loopback
# HTTPS; the other two stations' hosts are a closed local port), each on its own Xvfb display
# with private XDG folders. After a settling time the host's CPU time is taken over SECONDS
# (which should span a refresh, every two minutes), with its memory at the end.
#
#   scripts/measure-widgets.sh [BUILD_DIR] [SECONDS]   (defaults: build/dev, 250)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/dev}")
window=${2:-250}
settle=15

if [[ -z "${POMI_MEASURE_INNER:-}" ]]; then
    exec env POMI_MEASURE_INNER=1 xvfb-run -a -s '-screen 0 1920x1080x24' "$0" "$build" "$window"
fi

home=$(mktemp -d /tmp/pomi-widgets-XXXXXX)
source scripts/loopback-station.sh
start_loopback_station "$build" "$home"
export POMIRADIO_LOG=stderr QT_QPA_PLATFORM=xcb
# The build's own modules: the programs look nowhere else in a build folder.
export POMIRADIO_MODULE_DIR=$build/modules
unset DBUS_SESSION_BUS_ADDRESS POMIRADIO_DEMO

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
private_kb() { awk '/^Private_(Clean|Dirty):/ { sum += $2 } END { print sum }' "/proc/$1/smaps_rollup"; }

measure() {
    local count=$1 run=$home/run-$1
    mkdir -p "$run/config/pomiRadioWidget" "$run/data" "$run/runtime" && chmod 700 "$run/runtime"
    local ids=(jWave tokyoFM interFM) sql="CREATE TABLE placed_widgets(id TEXT PRIMARY KEY, placed INTEGER, record TEXT);"
    for ((i = 0; i < count; i++)); do
        local x=$((10 + (i % 10) * 190)) y=$((10 + (i / 10) * 175))
        sql+="INSERT INTO placed_widgets VALUES('w$i', $i, '{\"kind\":\"pomiRadio.NowPlaying\",\"family\":\"small\",\"x\":$x,\"y\":$y,\"configuration\":{\"entity\":\"${ids[i % 3]}\"}}');"
    done
    sqlite3 "$run/config/pomiRadioWidget/widgets.sqlite3" "$sql"
    HOME=$run XDG_CONFIG_HOME=$run/config XDG_DATA_HOME=$run/data XDG_RUNTIME_DIR=$run/runtime \
        "$build/pomiRadioWidget/pomiRadioWidget" 2>"$run/host.log" &
    local host=$!
    sleep "$settle"
    local before started
    before=$(cpu_ticks "$host")
    started=$(date +%s.%N)
    sleep "$window"
    local after ended
    after=$(cpu_ticks "$host")
    ended=$(date +%s.%N)
    local rss private requested
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$host/status")
    private=$(private_kb "$host")
    requested=$(grep -c "Timeline requested" "$run/host.log" || true)
    kill "$host"
    wait "$host" || true
    awk -v n="$count" -v t="$((after - before))" -v hz="$ticks" -v s="$started" -v e="$ended" \
        -v rss="$rss" -v priv="$private" -v req="$requested" 'BEGIN {
        printf "%2d widgets: CPU %.4f %% over %.0f s, RSS %.1f MB, private %.1f MB, %d timelines\n",
            n, 100 * t / hz / (e - s), e - s, rss / 1024, priv / 1024, req
    }'
    echo "$rss $private" >"$home/memory-$count"
}

measure 4
measure 64
read -r rss4 private4 <"$home/memory-4"
read -r rss64 private64 <"$home/memory-64"
awk -v a="$rss4" -v b="$rss64" -v c="$private4" -v d="$private64" 'BEGIN {
    printf "per widget beyond the fourth: RSS %.3f MB, private %.3f MB\n", (b - a) / 60 / 1024, (d - c) / 60 / 1024
}'
