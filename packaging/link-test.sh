#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The pomionair:// links end to end on an X display (run it under xvfb-run): the build installed
# into a temporary prefix, its desktop entries registered in a temporary $XDG_DATA_HOME as a
# desktop does, then a running pomiOnAir reached twice through the desktop's URL opener: by
# `xdg-open pomionair://station/interFM`, and by a click on a placed widget of the widget host.
# Each step is waited for with a deadline; readings are the demo's, so no network is needed.
set -euo pipefail
build=$1
source "$(dirname "$0")/../scripts/private-session.sh"

cmake --install "$build" --prefix "$root/prefix" >/dev/null

export XDG_DATA_DIRS=$root/prefix/share:/usr/share PATH=$root/prefix/bin:$PATH
# No desktop environment: xdg-open takes the handler from the registration below.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION BROWSER
mkdir -p "$XDG_DATA_HOME/applications"

cp "$root"/prefix/share/applications/*.desktop "$XDG_DATA_HOME/applications/"
update-desktop-database "$XDG_DATA_HOME/applications"
xdg-mime default jp.pomi.pomiOnAir.desktop x-scheme-handler/pomionair
handler=$(xdg-mime query default x-scheme-handler/pomionair)
[ "$handler" = jp.pomi.pomiOnAir.desktop ] || { echo "handler: '$handler'"; exit 1; }
grep -q 'x-scheme-handler/pomionair=jp.pomi.pomiOnAir.desktop' \
    "$XDG_DATA_HOME/applications/mimeinfo.cache"

on_timeout() {
    echo "--- pomiOnAir log"; cat "$root/onair.log" || true
    echo "--- pomiRadioWidget log"; cat "$root/widget.log" 2>/dev/null || true
}
selected() {
    sqlite3 "$XDG_CONFIG_HOME/pomiOnAir/defaults.sqlite3" \
        "SELECT value FROM defaults WHERE key = 'selected-radio-station'" 2>/dev/null
}
main_window_shown() {
    visible '^pomiOnAir$' >/dev/null
}

pomiOnAir 2>"$root/onair.log" &
pids+=($!)
wait_for "pomiOnAir's main window" "grep -q 'Created the single main window' '$root/onair.log'"

place_widget tap 1 small 900 500 tokyoFM
pomiRadioWidget 2>"$root/widget.log" &
pids+=($!)
wait_for "the placed widget" "visible '^ラジオ放送曲$' >/dev/null"
widget=$(visible '^ラジオ放送曲$' | head -1)
# The first clicks may come before the widget has its first entry and with it its link.
wait_for "the widget's link" "grep -q 'Widget link handled for tokyoFM' '$root/onair.log'" \
    "xdotool mousemove --window $widget 85 85 click 1"
wait_for "TOKYO FM selected" '[ "$(selected)" = tokyoFM ]'
# A click just before the handled one may still be on its way; it must not land after the next link.
wait_for "the widget's last launches" "! pgrep -f 'pomionair://station/tokyoFM' >/dev/null"
main_window_shown
echo "widget tap: pomiOnAir switched to tokyoFM"

xdg-open pomionair://station/interFM
wait_for "the link from xdg-open" "grep -q 'Widget link handled for interFM' '$root/onair.log'"
wait_for "InterFM selected" '[ "$(selected)" = interFM ]'
wait_for "the main window" main_window_shown
echo "xdg-open: pomiOnAir switched to interFM with its main window shown"

pomiOnAir --quit
