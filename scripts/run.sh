#!/usr/bin/env bash
# Installs what is missing, builds pomi and shows what it reads: the bundled sample page of each
# station, then what is on air now, and draws each station's card into build/dev/cards/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset dev
cmake --build --preset dev --target pomi
pomi=build/dev/cli/pomi

for station in jWave tokyoFM interFM; do
    echo "\$ pomi parse $station tests/fixtures/$station-page.html"
    "$pomi" parse "$station" "tests/fixtures/$station-page.html" || true
done

for station in jWave tokyoFM interFM; do
    echo "\$ pomi now $station"
    "$pomi" now "$station"
done

mkdir -p build/dev/cards
for station in jWave tokyoFM interFM; do
    echo "\$ pomi card $station --app-version --png build/dev/cards/$station.png"
    "$pomi" card "$station" --app-version --png "build/dev/cards/$station.png"
done
