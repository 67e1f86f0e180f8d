#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CPU time of one whole `pomi now` process (and of the other one-shot commands), as a status bar
# or a script starts it: against the sample J-WAVE page over loopback HTTPS (bench's
# loopback_station, reached through POMIRADIO_CONNECT_TO), once trusting only the loopback
# server's certificate authority and once with the system's certificates, which do not vouch for
# that server: the reading then ends at the certificate check, after the same handshake and the
# lookup of the issuer among the system's certificates. Each figure is perf stat's task-clock,
# the median of RUNS runs (other work on the machine lengthens some runs a lot), with private
# XDG folders.
#
#   scripts/measure-now.sh [BUILD_DIR] [RUNS]   (defaults: build/dev, 30)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/dev}")
runs=${2:-30}
pomi=$build/cli/pomi
# The build's own modules: the programs look nowhere else in a build folder.
export POMIRADIO_MODULE_DIR=$build/modules

home=$(mktemp -d /tmp/pomi-now-XXXXXX)
source scripts/loopback-station.sh
start_loopback_station "$build" "$home"
ca_file=$POMIRADIO_CA_FILE
unset POMIRADIO_CA_FILE POMIRADIO_DEMO
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data

cpu() {
    local name=$1
    shift
    local ms
    ms=$(for _ in $(seq "$runs"); do
        perf stat -x, -e task-clock "$@" 2>&1 >/dev/null | awk -F, '/task-clock/ { print $1 }'
    done | sort -n | awk '{ value[NR] = $1 } END { print (value[int((NR + 1) / 2)] + value[int(NR / 2) + 1]) / 2 }')
    printf '%-44s %7.2f ms CPU\n' "$name" "$ms"
}

echo "pomi: $(ldd "$pomi" | wc -l) libraries at start, $(ldd "$pomi" | grep -c libQt || true) of them Qt"
cpu "/bin/true (what starting any program costs here)" /bin/true
cpu "pomi now, loopback CA (a whole reading)" env POMIRADIO_CA_FILE="$ca_file" "$pomi" now jWave
echo "   $(POMIRADIO_CA_FILE="$ca_file" "$pomi" now jWave | head -2 | tr '\n' ' ')"
cpu "pomi now, system certificates" "$pomi" now jWave
echo "   $(XDG_CONFIG_HOME=$home/fresh "$pomi" now jWave | head -3 | tr '\n' ' ')"
cpu "pomi parse jWave (sample page)" "$pomi" parse jWave tests/fixtures/jWave-page.html
cpu "pomi history" "$pomi" history
cpu "pomi bar" env POMIRADIO_DEMO=1 "$pomi" bar
cpu "pomi --version (start and exit)" "$pomi" --version
