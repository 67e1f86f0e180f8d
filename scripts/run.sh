#!/usr/bin/env bash
# Installs what is missing, builds pomi and shows what it reads: the bundled sample page of each
# station, then what is on air now.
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
