# SPDX-License-Identifier: MIT
# Sourced by the measuring scripts. start_loopback_station BUILD_DIR DIR [jpeg|png] starts bench's
# loopback_station (the sample J-WAVE page and its cover over HTTPS on 127.0.0.1), exports the
# environment it prints (POMIRADIO_CA_FILE, POMIRADIO_CONNECT_TO and the other stations' hosts,
# sent to a closed port), and at the script's exit stops it and removes DIR.
start_loopback_station() {
    local build=$1 dir=$2 format=${3:-jpeg}
    "$build/bench/loopback_station" "$format" >"$dir/station.env" &
    loopback_station=$!
    trap 'kill "$loopback_station"; wait "$loopback_station" || true; rm -rf "'"$dir"'"' EXIT
    until [[ $(wc -l <"$dir/station.env") -ge 4 ]]; do
        kill -0 "$loopback_station"
        sleep 0.1
    done
    while IFS= read -r line; do export "${line?}"; done <"$dir/station.env"
}
