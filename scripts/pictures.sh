#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws the README's pictures of the programs as they are now: the main window, the desktop
# card, the widgets in both sizes and the tray menu, from the built programs on a virtual
# display with the demo reading (no network). Writes them into docs/ (or $OUT).
# Run from a built tree (scripts/test.sh or cmake --build --preset dev); installs its tools.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${POMI_PICTURES_DISPLAY:-}" ]; then
    tools=(xvfb xauth xdotool imagemagick trayer x11-utils sqlite3)
    missing=()
    for package in "${tools[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        sudo=()
        [ "$(id -u)" -ne 0 ] && sudo=(sudo)
        "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
    POMI_PICTURES_DISPLAY=1 exec xvfb-run -a -s '-screen 0 1600x900x24' "$0" "$@"
fi

build=${BUILD:-build/dev}
out=${OUT:-docs}
mkdir -p "$out"
source scripts/private-session.sh
# The build's own modules: the programs look nowhere else in a build folder.
export POMIRADIO_MODULE_DIR=$(realpath "$build")/modules

# A window's place and size as "X Y W H".
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
        /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}
# The screen around a window, with a margin of desktop.
shoot_around() {
    local id=$1 margin=$2 file=$3 x y w h
    read -r x y w h < <(geometry "$id")
    import -window root -crop "$((w + 2 * margin))x$((h + 2 * margin))+$((x - margin))+$((y - margin))" \
        +repage "$file"
}

# A quiet desktop behind the card, the widgets and the tray: a picture in a window at the
# bottom, since nothing draws the root window here.
convert -size 1600x900 gradient:'#a3bccd-#4d6a80' "$root/desktop.png"
display -geometry 1600x900+0+0 "$root/desktop.png" &
pids+=($!)
wait_for "the desktop picture" "visible '^ImageMagick' >/dev/null"

# The application with a tray along the bottom edge.
trayer --edge bottom --align right --widthtype request --height 28 --transparent false \
    --tint 0x20262e --SetDockType true >/dev/null 2>&1 &
pids+=($!)
"$build/pomiOnAir/pomiOnAir" 2>"$root/onair.log" &
pids+=($!)
wait_for "the main window" "visible '^pomiOnAir$' >/dev/null"
sleep 2 # the demo reading and the tray icon's docking
main=$(visible '^pomiOnAir$' | head -1)
import -window "$main" "$out/main-window.png"

# The tray icon sits at the right end of the tray; a click opens its menu above it.
xdotool mousemove 1586 886 click 1
sleep 1
# The menu is the application's window at the right edge that reaches down to the tray.
for id in $(xdotool search --onlyvisible --class pomiOnAir); do
    read -r x y w h < <(geometry "$id")
    [ $((x + w)) -ge 1500 ] && [ "$h" -ge 100 ] && menu="$x $y"
done
read -r x y <<<"$menu"
import -window root -crop "$((1600 - x + 200))x$((900 - y + 20))+$((x - 200))+$((y - 20))" +repage \
    "$out/tray-menu.png"
xdotool key Escape
sleep 0.5

"$build/pomiOnAir/pomiOnAir" --toggle-card
sleep 1
for id in $(visible '^pomiOnAir$'); do
    read -r _ _ w h < <(geometry "$id")
    [ "$w" -le 400 ] && [ "$h" -ge 100 ] && card=$id
done
shoot_around "$card" 20 "$out/desktop-card.png"
"$build/pomiOnAir/pomiOnAir" --quit

# Both widget sizes, placed as the host stores them.
place_widget small 1 small 100 500 jWave
place_widget medium 2 medium 400 500 jWave
"$build/pomiRadioWidget/pomiRadioWidget" 2>"$root/widget.log" &
pids+=($!)
wait_for "both widgets" "[ \$(visible '^ラジオ放送曲$' | wc -l) -eq 2 ]"
sleep 3 # the first timeline replaces the placeholder
for id in $(visible '^ラジオ放送曲$'); do
    read -r _ _ w _ < <(geometry "$id")
    if [ "$w" -gt 200 ]; then shoot_around "$id" 20 "$out/widget-medium.png"
    else shoot_around "$id" 20 "$out/widget-small.png"; fi
done
ls -l "$out"/*.png
