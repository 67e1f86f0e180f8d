#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Resident memory of the two desktop programs while idle, as a user would run them: pomiOnAir
# with its desktop card shown, and the widget host with four placed widgets, beside the minimal
# Qt Widgets program (bench/MinimalQtProgram.cpp: a tray icon and a label in the Japanese face),
# which it builds first. Each runs under the same Xvfb display with private XDG folders and the
# demo reading (no network), then waits, and its /proc figures are read. Prints VmRSS,
# smaps_rollup and the mappings that cost the most, then each program's RSS and private memory
# (Private_Clean + Private_Dirty) against the minimal program's. Private_Clean counts the pages of
# files that no other process has mapped, so it shrinks while other Qt programs run; the written
# pages alone (Private_Dirty), which depend on nothing else, are printed too.
#
#   scripts/measure-memory.sh [BUILD_DIR] [SECONDS]   (defaults: build/dev, 20)
#
# POMI_MEASURE_COVER=jpeg or png reads from the sample J-WAVE page over loopback HTTPS instead
# (bench's loopback_station), with a cover of that format, so that TLS and the cover's decoding
# are part of what is measured; the other stations' hosts are then a closed local port.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/dev}")
settle=${2:-20}

if [[ -z "${POMI_MEASURE_INNER:-}" ]]; then
    cmake --build "$build" --target minimal_qt_program pomiOnAir pomiRadioWidget loopback_station >/dev/null
    exec env POMI_MEASURE_INNER=1 xvfb-run -a -s '-screen 0 1920x1080x24' "$0" "$build" "$settle"
fi

home=$(mktemp -d /tmp/pomi-memory-XXXXXX)
helpers=()
cleanup() {
    for pid in "${helpers[@]}"; do
        kill "$pid" && wait "$pid" || true
    done
    rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data
export XDG_RUNTIME_DIR=$home/run XDG_CACHE_HOME=$home/cache
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" && chmod 700 "$XDG_RUNTIME_DIR"
export POMIRADIO_LOG=stderr QT_QPA_PLATFORM=xcb
# The build's own modules, such as the thumbnail module that a PNG cover loads.
export POMIRADIO_MODULE_DIR=$build/modules
unset DBUS_SESSION_BUS_ADDRESS
if [[ -n "${POMI_MEASURE_COVER:-}" ]]; then
    "$build/bench/loopback_station" "$POMI_MEASURE_COVER" >"$home/station.env" &
    helpers+=($!)
    until [[ $(wc -l <"$home/station.env") -ge 4 ]]; do
        kill -0 "${helpers[0]}"
        sleep 0.1
    done
    while IFS= read -r line; do export "${line?}"; done <"$home/station.env"
    echo "reading over loopback HTTPS, $POMI_MEASURE_COVER cover"
else
    export POMIRADIO_DEMO=1
    echo "demo reading"
fi

report() {
    local name=$1 pid=$2
    echo "== $name (pid $pid) after ${settle}s"
    echo "vips module mapped: $(grep -c pomi-vips-thumbnail "/proc/$pid/maps" || true)"
    grep -E '^(VmRSS|VmHWM|RssAnon|RssFile|RssShmem|Threads)' "/proc/$pid/status"
    grep -E '^(Rss|Pss|Private_Dirty|Anonymous)' "/proc/$pid/smaps_rollup" | sed 's/^/  rollup /'
    echo "-- largest mappings (Rss kB, grouped by file)"
    awk '
        /^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6) ? $6 : "[anonymous]" }
        /^Rss:/ { rss[name] += $2 }
        END { for (n in rss) if (rss[n] >= 200) printf "%8d  %s\n", rss[n], n }
    ' "/proc/$pid/smaps" | sort -rn | head -25
    echo "-- mapped shared objects: $(grep -c '\.so' <(awk '{print $6}' "/proc/$pid/maps" | sort -u))"
    echo "-- font files mapped: $(awk '{print $6}' "/proc/$pid/maps" | sort -u | grep -ci '\.\(ttc\|otf\|ttf\)' || true)"
    awk '/^VmRSS:/ { rss = $2 } END { printf "%s", rss }' "/proc/$pid/status" >"$home/rss-$name"
    awk '/^Private_(Clean|Dirty):/ { sum += $2 } END { printf "%s", sum }' \
        "/proc/$pid/smaps_rollup" >"$home/private-$name"
    awk '/^Private_Dirty:/ { printf "%s", $2 }' "/proc/$pid/smaps_rollup" >"$home/dirty-$name"
}

# The minimal Qt program first: what any Qt Widgets program with a tray icon costs here.
"$build/bench/minimal_qt_program" 2>"$home/minimal.log" &
minimal=$!
sleep "$settle"
report minimal "$minimal"
kill "$minimal"
wait "$minimal" || true

# pomiOnAir, then its desktop card through the running instance.
"$build/pomiOnAir/pomiOnAir" 2>"$home/onair.log" &
onair=$!
sleep 3
"$build/pomiOnAir/pomiOnAir" --toggle-card
sleep "$settle"
report pomiOnAir "$onair"
"$build/pomiOnAir/pomiOnAir" --quit || kill "$onair"
wait "$onair" || true

# The widget host with four widgets already placed: both families, three stations and one with
# none chosen.
store=$XDG_CONFIG_HOME/pomiRadioWidget/widgets.sqlite3
mkdir -p "$(dirname "$store")"
record() {
    printf '{"kind":"pomiRadio.NowPlaying","family":"%s","x":%d,"y":%d,"configuration":{%s}}' \
        "$@"
}
sqlite3 "$store" <<SQL
CREATE TABLE placed_widgets(id TEXT PRIMARY KEY, placed INTEGER, record TEXT);
INSERT INTO placed_widgets VALUES('a', 1, '$(record small 40 40 '"entity":"jWave"')');
INSERT INTO placed_widgets VALUES('b', 2, '$(record small 240 40 '"entity":"tokyoFM"')');
INSERT INTO placed_widgets VALUES('c', 3, '$(record medium 40 260 '"entity":"interFM"')');
INSERT INTO placed_widgets VALUES('d', 4, '$(record medium 440 260 '')');
SQL
"$build/pomiRadioWidget/pomiRadioWidget" 2>"$home/host.log" &
host=$!
sleep $((settle + 2))
echo "placed: $("$build/pomiRadioWidget/pomiRadioWidget" list | wc -l)"
report pomiRadioWidget "$host"
kill "$host"
wait "$host" || true

echo "== side by side (MB; ratio to the minimal Qt program)"
for name in pomiOnAir pomiRadioWidget; do
    awk -v n="$name" -v r="$(cat "$home/rss-$name")" -v p="$(cat "$home/private-$name")" \
        -v d="$(cat "$home/dirty-$name")" -v mr="$(cat "$home/rss-minimal")" \
        -v mp="$(cat "$home/private-minimal")" -v md="$(cat "$home/dirty-minimal")" 'BEGIN {
        printf "%-16s RSS %6.1f (%.2fx of %.1f)  private %6.1f (%.2fx of %.1f)  dirty %5.1f (%.2fx of %.1f)\n",
            n, r / 1024, r / mr, mr / 1024, p / 1024, p / mp, mp / 1024, d / 1024, d / md, md / 1024
    }'
done
