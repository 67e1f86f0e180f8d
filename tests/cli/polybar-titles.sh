#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# `pomi bar --format polybar` in the real polybar, on an X display (run it under xvfb-run). One
# bar's script module runs pomi against a station page whose song is full of polybar's own
# markup; a second bar shows the same song from a file with a zero-width space after every "%",
# so that nothing in it can start a tag. Both bars must draw the same pixels: every character
# shown as it is, no colour, underline or action taking effect.
#
#   polybar-titles.sh POMI STATION_PAGE_SERVER
set -euo pipefail
pomi=$1
server=$2
source "$(dirname "$0")/../../scripts/private-session.sh"
unset POMIRADIO_DEMO

title='100% Pure %{F#f00}Red%{F-} %%{u#f00}'
artist='%{A1:touch clicked:}Nora 50%'
printf "<div id='block_nowplaying'><div class='song_info'><h4>%s</h4><p class='txt_artist'>%s</p><p class='time'>14:38</p></div></div>" \
    "$title" "$artist" >"$root/page.html"
"$server" "$root/page.html" >"$root/station.env" &
pids+=($!)
wait_for "the station page server" '[ "$(wc -l <"$root/station.env")" -ge 3 ]'
while IFS= read -r line; do export "${line?}"; done <"$root/station.env"

printf '%s / %s\n' "$title" "$artist" | sed "s/%/%$(printf '\u200b')/g" >"$root/reference.txt"

cat >"$root/polybar.ini" <<EOF
[bar/base]
width = 1000
height = 36
background = #ffffff
foreground = #000000
font-0 = Noto Sans Mono CJK JP:size=14;3
override-redirect = true

[bar/pomi]
inherit = bar/base
modules-left = pomi

[bar/reference]
inherit = bar/base
offset-y = 50
modules-left = reference

[module/pomi]
type = custom/script
exec = $pomi bar --format polybar --width 200
interval = 3600

[module/reference]
type = custom/script
exec = cat $root/reference.txt
interval = 3600
EOF
for bar in pomi reference; do
    polybar --config="$root/polybar.ini" "$bar" >"$root/$bar.log" 2>&1 &
    pids+=($!)
done

on_timeout() {
    for bar in pomi reference; do echo "--- polybar $bar"; cat "$root/$bar.log"; done
}
# shoot BAR Y: the bar's strip of the screen.
shoot() { import -window root -crop "1000x36+0+$2" "png:$root/$1.png"; }
# The white bar with some dark text on it.
inked() {
    [ "$(convert "$root/$1.png" -threshold 50% -format '%[fx:minima] %[fx:maxima]' info:)" = "0 1" ]
}
wait_for "both bars drawn" 'shoot pomi 0 && shoot reference 50 && inked pomi && inked reference'

if ! differing=$(compare -metric AE "$root/pomi.png" "$root/reference.png" null: 2>&1); then
    echo "the bars differ in $differing pixels; pomi printed:"
    "$pomi" bar --format polybar --width 200
    on_timeout
    exit 1
fi
echo "polybar shows the song as it is: $(cat "$root/reference.txt")"
