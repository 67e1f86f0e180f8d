#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A long run of both desktop programs against stations that answer badly: pomiOnAir with its
# desktop card, and the widget host with 32 placed widgets, both reading from bench's
# hostile_station over loopback HTTPS (slow answers, server errors, bodies that hang, garbage,
# oversized and truncated pages, in a fixed round). Refreshes and reloads are asked for far more
# often than a user would. Every INTERVAL seconds it samples each program's resident and private
# memory, threads and open descriptors into a CSV, and at the end says how each grew after the
# first ten minutes. Exits 1 when a program died during the run.
#
#   scripts/soak.sh [BUILD_DIR] [MINUTES] [INTERVAL]   (defaults: build/dev, 120, 30)
#
# The samples stay in $POMI_SOAK_CSV (default: soak-<date>.csv in the working folder).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/dev}")
minutes=${2:-120}
interval=${3:-30}
csv=$(realpath -m "${POMI_SOAK_CSV:-soak-$(date -u +%Y%m%dT%H%M%S).csv}")

if [[ -z "${POMI_SOAK_INNER:-}" ]]; then
    exec env POMI_SOAK_INNER=1 xvfb-run -a -s '-screen 0 1920x1080x24' "$0" "$build" "$minutes" \
        "$interval"
fi

home=$(mktemp -d /tmp/pomi-soak-XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data
export XDG_RUNTIME_DIR=$home/run XDG_CACHE_HOME=$home/cache
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" && chmod 700 "$XDG_RUNTIME_DIR"
export POMIRADIO_LOG=stderr QT_QPA_PLATFORM=xcb
# The build's own modules: the programs look nowhere else in a build folder.
export POMIRADIO_MODULE_DIR=$build/modules
unset DBUS_SESSION_BUS_ADDRESS POMIRADIO_DEMO

"$build/bench/hostile_station" >"$home/station.env" 2>"$home/station.log" &
station=$!
pids+=("$station")
until [[ $(wc -l <"$home/station.env") -ge 2 ]]; do
    kill -0 "$station"
    sleep 0.1
done
while IFS= read -r line; do export "${line?}"; done <"$home/station.env"

"$build/pomiOnAir/pomiOnAir" >"$home/onair.log" 2>&1 &
onair=$!
pids+=("$onair")
sleep 3
"$build/pomiOnAir/pomiOnAir" --toggle-card

# 32 widgets in a grid, both families, the three stations in turn.
store=$XDG_CONFIG_HOME/pomiRadioWidget/widgets.sqlite3
mkdir -p "$(dirname "$store")"
stations=(jWave tokyoFM interFM)
{
    echo "CREATE TABLE placed_widgets(id TEXT PRIMARY KEY, placed INTEGER, record TEXT);"
    for n in $(seq 0 31); do
        family=small
        ((n % 4 == 3)) && family=medium
        printf "INSERT INTO placed_widgets VALUES('w%d', %d, '{\"kind\":\"pomiRadio.NowPlaying\",\"family\":\"%s\",\"x\":%d,\"y\":%d,\"configuration\":{\"entity\":\"%s\"}}');\n" \
            "$n" "$n" "$family" $((20 + (n % 8) * 230)) $((20 + (n / 8) * 200)) "${stations[n % 3]}"
    done
} | sqlite3 "$store"
"$build/pomiRadioWidget/pomiRadioWidget" >"$home/host.log" 2>&1 &
host=$!
pids+=("$host")
sleep 5

sample() {
    local name=$1 pid=$2 elapsed=$3
    local rss private threads fds
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
    threads=$(awk '/^Threads:/ {print $2}' "/proc/$pid/status")
    private=$(awk '/^Private_(Clean|Dirty):/ {sum += $2} END {print sum}' "/proc/$pid/smaps_rollup")
    fds=$(find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 | wc -l)
    echo "$elapsed,$name,$rss,$private,$threads,$fds" >>"$csv"
}

echo "seconds,program,rss_kb,private_kb,threads,fds" >"$csv"
echo "soak: $minutes min, a sample every $interval s, into $csv"
start=$SECONDS
next_sample=0
next_refresh=0
next_reload=0
died=""
while ((SECONDS - start < minutes * 60)); do
    elapsed=$((SECONDS - start))
    for pair in "pomiOnAir:$onair" "pomiRadioWidget:$host"; do
        if ! kill -0 "${pair#*:}" 2>/dev/null; then
            died+=" ${pair%%:*}"
        fi
    done
    [[ -n "$died" ]] && break
    if ((elapsed >= next_sample)); then
        sample pomiOnAir "$onair" "$elapsed"
        sample pomiRadioWidget "$host" "$elapsed"
        next_sample=$((next_sample + interval))
    fi
    # A manual refresh every 20 s (the application drops those under 15 s apart) and a reload
    # request every 10 s, as a restless user and a busy application would send.
    if ((elapsed >= next_refresh)); then
        timeout 15 "$build/pomiOnAir/pomiOnAir" --refresh >/dev/null 2>&1 || true
        next_refresh=$((elapsed + 20))
    fi
    if ((elapsed >= next_reload)); then
        timeout 15 "$build/pomiRadioWidget/pomiRadioWidget" reload >/dev/null 2>&1 || true
        next_reload=$((elapsed + 10))
    fi
    sleep 1
done

kill "$station"
wait "$station" 2>/dev/null || true
echo "answers given:"
sed 's/^/  /' "$home/station.log"
echo "log lines: pomiOnAir $(wc -l <"$home/onair.log"), widget host $(wc -l <"$home/host.log")"

# Growth after the first ten minutes: the largest figure from then on against the figure at ten
# minutes, and the least-squares slope over the same stretch, per hour.
awk -F, -v settle=600 '
    NR == 1 { next }
    $1 >= settle {
        key = $2
        if (!(key in base)) { base[key] = $3; pbase[key] = $4; tbase[key] = $5; fbase[key] = $6 }
        if ($3 > peak[key]) peak[key] = $3
        if ($4 > ppeak[key]) ppeak[key] = $4
        if ($5 > tpeak[key]) tpeak[key] = $5
        if ($6 > fpeak[key]) fpeak[key] = $6
        last[key] = $3; n[key]++; sx[key] += $1; sy[key] += $3; sxx[key] += $1 * $1; sxy[key] += $1 * $3
    }
    END {
        for (key in base) {
            d = n[key] * sxx[key] - sx[key] * sx[key]
            slope = d > 0 ? (n[key] * sxy[key] - sx[key] * sy[key]) / d * 3600 : 0
            printf "%s: RSS at 10 min %d kB, peak after %d kB (+%d kB), last %d kB, slope %+.0f kB/h;", \
                key, base[key], peak[key], peak[key] - base[key], last[key], slope
            printf " private %d -> peak %d kB (+%d kB); threads %d -> peak %d; fds %d -> peak %d\n", \
                pbase[key], ppeak[key], ppeak[key] - pbase[key], tbase[key], tpeak[key], fbase[key], fpeak[key]
        }
    }' "$csv"

if [[ -n "$died" ]]; then
    echo "died during the run:$died" >&2
    tail -n 20 "$home/onair.log" "$home/host.log" >&2
    exit 1
fi
