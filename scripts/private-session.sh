# SPDX-License-Identifier: MIT
# Sourced by scripts that run the programs on a display of their own: a temporary home with its
# own XDG folders, the demo reading (no network), log lines on standard error, and the programs
# they start (append their ids to `pids`) ended and the folders removed on exit.
root=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT

export HOME=$root/home XDG_CONFIG_HOME=$root/config XDG_DATA_HOME=$root/data
export XDG_RUNTIME_DIR=$root/run POMIRADIO_DEMO=1 POMIRADIO_LOG=stderr QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# wait_for WHAT TEST [RETRY]: up to 30 seconds for TEST to succeed, running RETRY between tries;
# on time out it says so, runs `on_timeout` when the script defines one, and exits 1.
wait_for() {
    local what=$1 test=$2 retry=${3:-true}
    for _ in $(seq 60); do
        if eval "$test"; then return 0; fi
        eval "$retry"
        sleep 0.5
    done
    echo "timed out: $what" >&2
    if declare -F on_timeout >/dev/null; then on_timeout; fi
    exit 1
}

# The visible windows whose title matches the pattern.
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null; }

# A placed widget of the radio widget as the host stores it: ID ORDER FAMILY X Y STATION.
place_widget() {
    local store=$XDG_CONFIG_HOME/pomiRadioWidget/widgets.sqlite3
    mkdir -p "$(dirname "$store")"
    sqlite3 "$store" "CREATE TABLE IF NOT EXISTS placed_widgets(id TEXT PRIMARY KEY, placed INTEGER, record TEXT);
INSERT INTO placed_widgets VALUES('$1', $2,
  '{\"kind\":\"pomiRadio.NowPlaying\",\"family\":\"$3\",\"x\":$4,\"y\":$5,\"configuration\":{\"entity\":\"$6\"}}');"
}
