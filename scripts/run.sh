#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing and builds pomi. On a desktop it starts the tray application and the
# widget host; without a display it shows what pomi reads: the bundled sample page of each
# station, then what is on air now, and draws each station's card into build/dev/cards/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev --target pomi pomiOnAir pomiRadioWidget
pomi=build/dev/cli/pomi
# Run from the build folder, the programs load the modules it built.
export POMIRADIO_MODULE_DIR=$PWD/build/dev/modules

for station in jWave tokyoFM interFM; do
    echo "\$ pomi parse $station tests/fixtures/$station-page.html"
    "$pomi" parse "$station" "tests/fixtures/$station-page.html" || true
done

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    # Each program keeps to one instance per session: starting one that runs already just
    # brings it forward. They outlive this script; their log lines go to the journal.
    for program in pomiOnAir/pomiOnAir pomiRadioWidget/pomiRadioWidget; do
        echo "\$ build/dev/$program &"
        setsid "build/dev/$program" </dev/null >/dev/null 2>&1 &
    done
    echo "pomiOnAir is in the tray (or its main window is open); pomiRadioWidget shows its widgets,"
    echo "or its gallery when none is placed. Quit with: build/dev/pomiOnAir/pomiOnAir --quit"
    exit 0
fi

for station in jWave tokyoFM interFM; do
    echo "\$ pomi now $station"
    "$pomi" now "$station"
done

mkdir -p build/dev/cards
for station in jWave tokyoFM interFM; do
    echo "\$ pomi card $station --app-version --png build/dev/cards/$station.png"
    "$pomi" card "$station" --app-version --png "build/dev/cards/$station.png"
done

cat <<'TEXT'

No display here, so the desktop programs were built but not started. On a desktop, run
  build/dev/pomiOnAir/pomiOnAir                 # the tray application with its main window
  build/dev/pomiRadioWidget/pomiRadioWidget     # the desktop widgets
or run scripts/run.sh there, or install the Debian package (see the README).
TEXT
