#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The desktop card and two widgets on sway (wlroots, the layer shell), headless, looked at from
# outside the programs: sway's own view of its windows and workspaces, screenshots compared by
# their pixels, and a pointer device driven as a mouse would be. Checks the places the programs
# stored, that both take the layer-shell path, that the card and the widgets stay below another
# program's window, on every workspace and without the focus, that their pictures are sharp on a
# scaled output, and that drags move them and store the place.
#
# sway refuses to run as root: as root the script runs the session as an unprivileged user
# (POMI_DESKTOP_USER, made when missing). POMI_DESKTOP_SHOTS names a folder that keeps the
# screenshots as PNG.
set -euo pipefail
source "$(dirname "$0")/common.sh"
for tool in sway swaymsg swaybg grim Xwayland xlogo; do
    have "$tool" || skip "$tool is not installed"
done
here=$repo/tests/desktops
work=$root

mkdir -p "$work/bin" "$work/shots"
# The session cannot read a checkout under root's home: it gets its own copies.
cp "$onair" "$widgets" "$build/tests/desktops/pomi-virtual-pointer" "$work/bin/"
# The desktop's URL opener, as the programs find it: it notes the links they open.
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
echo "\$1" >>"$work/opened"
EOF
chmod 755 "$work/bin/xdg-open"

run_as=()
if [ "$(id -u)" -eq 0 ]; then
    user=${POMI_DESKTOP_USER:-pomi-desktops}
    if ! id "$user" >/dev/null 2>&1; then
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
    fi
    run_as=(runuser -u "$user" --)
    chown -R "$user" "$root"
fi

width=1280
height=720
background=#3a6ea5
# The private session's folders, for the session's user.
session=(
    PATH="$work/bin:/usr/local/bin:/usr/bin:/bin"
    HOME="$HOME" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" XDG_CONFIG_HOME="$XDG_CONFIG_HOME"
    XDG_DATA_HOME="$XDG_DATA_HOME" LANG=C.UTF-8
    POMIRADIO_DEMO=1 POMIRADIO_LOG=stderr
)

in_session() { "${run_as[@]}" env -i "${session[@]}" "$@"; }

# start NAME COMMAND…: in the background and a process group of its own, its output in NAME.log,
# its process id in NAME.pid.
start() {
    local name=$1
    shift
    in_session setsid sh -c 'echo $$ >"$0"; exec "$@"' "$work/$name.pid" "$@" \
        >"$work/$name.log" 2>&1 &
}

# stop NAME: the process and what it started.
stop() {
    local pidfile=$work/$1.pid
    if [ -s "$pidfile" ]; then
        kill -- "-$(cat "$pidfile")" 2>/dev/null || true
    fi
}

stop_session() {
    local status=$?
    # The pointer device ends with its input.
    if [ -n "${POINTER[1]:-}" ]; then
        eval "exec ${POINTER[1]}>&-"
    fi
    stop pomiOnAir
    stop pomiRadioWidget
    stop xlogo
    stop sway
    wait 2>/dev/null || true
    # What sway started in sessions of their own (XWayland, the background) ends as its
    # connection does; the session's user runs nothing else.
    if [ ${#run_as[@]} -gt 0 ]; then
        for _ in $(seq 50); do
            pgrep -u "$user" >/dev/null || break
            sleep 0.1
        done
        for pid in $(pgrep -u "$user"); do
            kill "$pid" 2>/dev/null || true
        done
    fi
    if [ "$status" -ne 0 ]; then
        for log in "$work"/*.log; do
            echo "--- $(basename "$log")" >&2
            tail -n 20 "$log" >&2
        done
    fi
}
trap 'stop_session; cleanup' EXIT

# equal WHAT EXPECTED ACTUAL
equal() {
    if [ "$2" = "$3" ]; then
        return 0
    fi
    echo "  $1: expected '$2', got '$3'"
    return 1
}

cat >"$work/sway.config" <<EOF
output * resolution ${width}x${height} position 0 0 bg $background solid_color
xwayland enable
focus_follows_mouse no
default_border pixel 2
for_window [class="XLogo"] floating enable, resize set 300 250, move position 320 200
EOF

session+=(WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman)
start sway sway -c "$work/sway.config"
wait_for "sway's socket" "ls '$work'/run/sway-ipc.*.sock >/dev/null 2>&1"
for socket in "$work"/run/wayland-*; do
    [ "${socket%.lock}" = "$socket" ] && wayland_display=$(basename "$socket")
done
session+=(SWAYSOCK="$(ls "$work"/run/sway-ipc.*.sock)" WAYLAND_DISPLAY="$wayland_display")
swaymsg() { in_session swaymsg "$@"; }
wait_for "sway's answer" "swaymsg -t get_version >/dev/null 2>&1"
# The display of sway's XWayland, as sway hands it to what it starts.
swaymsg exec "printenv DISPLAY >'$work/display'" >/dev/null
wait_for "XWayland's display" "[ -s '$work/display' ]"
session+=(DISPLAY="$(cat "$work/display")")

coproc POINTER { in_session pomi-virtual-pointer "$width" "$height" 2>"$work/pointer.log"; }
read -r ready <&"${POINTER[0]}"
[ "$ready" = ready ] || exit 1
pointer() {
    local reply
    echo "$*" >&"${POINTER[1]}"
    read -r reply <&"${POINTER[0]}"
    [ "$reply" = ok ]
}
# drag FROM_X FROM_Y TO_X TO_Y: a left-button drag in steps of about ten points.
drag() {
    local steps=$((($3 - $1 + $4 - $2) / 10))
    steps=${steps#-}
    [ "$steps" -gt 0 ] || steps=1
    pointer move "$1" "$2"
    pointer press left
    for step in $(seq "$steps"); do
        pointer move $(($1 + ($3 - $1) * step / steps)) $(($2 + ($4 - $2) * step / steps))
    done
    pointer release left
}
click() {
    pointer move "$1" "$2"
    pointer press "${3:-left}"
    pointer release "${3:-left}"
}
# choose X Y: a click on a command or a button of a Qt window, coming to it first as a person's
# pointer does: menus take no click without.
choose() {
    pointer move $(($1 - 10)) $(($2 - 2))
    pointer move "$1" "$2"
    sleep 0.3
    click "$1" "$2"
}

shot_count=0
# here NAME: a screenshot of the first output with the pointer left where it is.
here() {
    in_session grim -o HEADLESS-1 -t ppm "$work/shots/$1.ppm"
    keep "$1" -o HEADLESS-1
}
# keep NAME GRIM-OPTIONS…: for people, a PNG in the shots folder.
keep() {
    local name=$1
    shift
    if [ -n "${POMI_DESKTOP_SHOTS:-}" ]; then
        mkdir -p "$POMI_DESKTOP_SHOTS"
        shot_count=$((shot_count + 1))
        in_session grim "$@" "$work/shots/$name.png"
        cp "$work/shots/$name.png" "$POMI_DESKTOP_SHOTS/sway-$shot_count-$name.png"
    fi
}

# shot NAME [OUTPUT]: a screenshot of the first output (or the one named) in NAME.ppm, and for
# people in the shots folder. The pointer waits in the first output's top-right corner, where
# nothing is, since the screenshot shows it.
shot() {
    local output=(-o "${2:-HEADLESS-1}") file=$work/shots/$1.ppm
    pointer move $((width - 5)) 5
    # Once the picture has settled: two screenshots a moment apart alike, within five seconds.
    in_session grim "${output[@]}" -t ppm "$file"
    for _ in $(seq 25); do
        sleep 0.2
        in_session grim "${output[@]}" -t ppm "$file.next"
        if cmp -s "$file" "$file.next"; then
            break
        fi
        mv "$file.next" "$file"
    done
    rm -f "$file.next"
    keep "$1" "${output[@]}"
}
pixels() { python3 "$here/pixels.py" "$@"; }
# The box of what is drawn over the background near where a surface of that size should be.
box_near() { pixels box "$work/shots/$1.ppm" "$background" $(($2 - 12)) $(($3 - 12)) $(($4 + 24)) $(($5 + 24)); }
colour() { pixels colour "$work/shots/$1.ppm" "$2" "$3"; }

# The focused node and the programs' windows, as sway sees them.
tree() {
    swaymsg -t get_tree | python3 -c '
import json, sys
focused, windows = None, []
def walk(node, workspace):
    global focused
    if node.get("type") == "workspace":
        workspace = node["name"]
    if node.get("focused"):
        focused = node.get("app_id") or (node.get("window_properties") or {}).get("class") or node["type"] + " " + str(node.get("name"))
    if node.get("pid") is not None:
        windows.append((node.get("app_id") or (node.get("window_properties") or {}).get("class"), workspace))
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child, workspace)
walk(json.load(sys.stdin), None)
print("focused:", focused)
for kind, workspace in windows:
    print("window:", kind, "on", workspace)
'
}

has_window() { swaymsg -t get_tree | grep -q "\"class\": \"$1\""; }

# The stored places: the card's in the application's defaults, the widgets' in the host's store.
card_origin='{100, 120}'
small=(480 120 170 170)
medium=(480 330 364 170)
mkdir -p "$XDG_CONFIG_HOME/pomiOnAir"
sqlite3 "$XDG_CONFIG_HOME/pomiOnAir/defaults.sqlite3" \
    "CREATE TABLE defaults(key TEXT PRIMARY KEY, value);
     INSERT INTO defaults VALUES('desktop-card-origin.v1', '$card_origin');"
place_widget small 1 small "${small[0]}" "${small[1]}" interFM
place_widget medium 2 medium "${medium[0]}" "${medium[1]}" tokyoFM
if [ ${#run_as[@]} -gt 0 ]; then
    chown -R "$user" "$XDG_CONFIG_HOME"
fi

start pomiOnAir pomiOnAir --toggle-card
start pomiRadioWidget pomiRadioWidget
wait_for "the main window" "has_window pomiOnAir"
wait_for "the widget host's log" "grep -q 'desktop surfaces' '$work/pomiRadioWidget.log'"

layer_line="desktop surfaces: layer surfaces on the bottom layer"
check "pomiOnAir takes the layer shell and says so once" \
    equal "lines" 1 "$(grep -c "$layer_line" "$work/pomiOnAir.log")"
check "pomiRadioWidget takes the layer shell and says so once" \
    equal "lines" 1 "$(grep -c "$layer_line" "$work/pomiRadioWidget.log")"

# Workspace 1 holds the main window; the card and the widgets are seen on an empty one.
swaymsg workspace 2 >/dev/null
shot empty
check "the card is at its stored place" equal "card" "100 120 320 150" "$(box_near empty 100 120 320 150)"
check "the small widget is at its stored place" equal "small widget" "${small[*]}" "$(box_near empty "${small[@]}")"
check "the medium widget is at its stored place" equal "medium widget" "${medium[*]}" "$(box_near empty "${medium[@]}")"
check "they are no windows and hold no focus: sway sees the main window alone" equal "tree" \
    "$(printf 'focused: workspace 2\nwindow: pomiOnAir on 1')" "$(tree)"

# Sharp on a scaled output: drawn at two device pixels per point, the card's text has about
# twice the fine detail per point of the same card drawn at one.
swaymsg output '*' scale 2 >/dev/null
shot scaled
swaymsg output '*' scale 1 >/dev/null
sharp() {
    local one two
    one=$(pixels detail "$work/shots/empty.ppm" 1 116 136 288 118)
    two=$(pixels detail "$work/shots/scaled.ppm" 2 116 136 288 118)
    python3 -c "import sys; sys.exit(0 if $two > 1.6 * $one else 1)" ||
        { echo "  detail per point: $one at scale 1, $two at scale 2"; return 1; }
}
check "at scale 2 the card is drawn at scale 2" sharp
check "at scale 2 the card keeps its place in points" equal "card" "200 240 640 300" \
    "$(pixels box "$work/shots/scaled.ppm" "$background" 176 216 688 348)"

start xlogo xlogo
wait_for "another program's window" "has_window XLogo"
shot below
# The window covers part of the card and of each widget: there it is seen, elsewhere they are.
covered() {
    local before after
    before=$(colour empty "$1" "$2")
    after=$(colour below "$1" "$2")
    [ "$before" != "$after" ] ||
        { echo "  at $1,$2: $before without the window, $after with it"; return 1; }
}
uncovered() {
    equal "at $1,$2" "$(colour empty "$1" "$2")" "$(colour below "$1" "$2")"
}
check "another program's window is above the card" covered 380 240
check "another program's window is above the small widget" covered 560 260
check "another program's window is above the medium widget" covered 560 400
check "the uncovered parts stay in sight" \
    eval 'uncovered 150 150 && uncovered 520 140 && uncovered 800 420'
check "the other program has the focus" equal "focused" "focused: XLogo" "$(tree | sed -n 1p)"

swaymsg workspace 3 >/dev/null
shot workspace3
check "the card is on every workspace" equal "card" "100 120 320 150" "$(box_near workspace3 100 120 320 150)"
check "the widgets are on every workspace" equal "widgets" "${small[*]} / ${medium[*]}" \
    "$(box_near workspace3 "${small[@]}") / $(box_near workspace3 "${medium[@]}")"

# A second launch hands its toggle to the running application: the card goes, and comes back
# where it was.
in_session pomiOnAir --toggle-card
shot toggled-off
check "toggling hides the card" equal "card" "none" "$(box_near toggled-off 100 120 320 150)"
in_session pomiOnAir --toggle-card
shot toggled-on
check "toggling again shows it at its place" equal "card" "100 120 320 150" \
    "$(box_near toggled-on 100 120 320 150)"

# Resting on the strip brings its tool tip, as over a window of Qt's own.
pointer move 250 130
pointer move 260 135
sleep 1.5
here tool-tip
tip() {
    [ "$(pixels digest "$work/shots/tool-tip.ppm" 240 145 200 40)" != \
        "$(pixels digest "$work/shots/toggled-on.ppm" 240 145 200 40)" ] ||
        { echo "  nothing new under the pointer"; return 1; }
}
check "resting on the strip shows its tool tip" tip
swaymsg workspace 2 >/dev/null

# By its strip, 15 points below the card's top edge.
drag 260 135 260 515
shot dragged
check "a drag by the strip moves the card" equal "card" "100 500 320 150" "$(box_near dragged 100 500 320 150)"
check "the drag stores the card's new place" equal "stored" "{100, 500}" "$(stored_card_origin)"
check "the card's old place is the desktop again" equal "at 150,150" "$background" "$(colour dragged 150 150)"
check "the drag leaves the focus where it was" equal "focused" "focused: XLogo" "$(tree | sed -n 1p)"

drag 260 600 360 600
shot body
check "a drag on the card's body moves nothing" equal "card" "100 500 320 150" "$(box_near body 100 500 320 150)"
check "and stores nothing" equal "stored" "{100, 500}" "$(stored_card_origin)"

drag 260 515 1260 515
shot edge
check "a card dragged past the right edge settles against it" equal "card" "960 500 320 150" \
    "$(box_near edge 960 500 320 150)"
check "and that place is stored" equal "stored" "{960, 500}" "$(stored_card_origin)"

widget_place() {
    in_session pomiRadioWidget list | python3 -c '
import json, sys
for line in sys.stdin:
    widget = json.loads(line)
    if widget["id"] == sys.argv[1]:
        print(widget["x"], widget["y"])
' "$1"
}
drag 565 150 1065 150
shot widget-dragged
check "a drag moves the small widget" equal "small widget" "980 120 170 170" "$(box_near widget-dragged 980 120 170 170)"
check "the drag stores the widget's new place" equal "stored" "980 120" "$(widget_place small)"
# Right of the other program's window.
check "the other widget stays" equal "medium widget" "622 330 222 170" \
    "$(pixels box "$work/shots/widget-dragged.ppm" "$background" 622 318 240 194)"

click 750 400
wait_for "the widget's link" "[ -s '$work/opened' ]"
check "a click on the medium widget opens its station" equal "opened" "pomionair://station/tokyoFM" \
    "$(cat "$work/opened" 2>/dev/null)"

click 1065 205 right
shot menu
menu_shown() {
    [ "$(colour menu 1105 225)" != "$(colour widget-dragged 1105 225)" ] ||
        { echo "  nothing new beside the pointer"; return 1; }
}
check "a right click on a widget opens its menu beside the pointer" menu_shown
# A click on another window closes the menu without choosing.
click 400 300
shot menu-closed
check "the menu closes again" equal "at 1105,225" "$(colour widget-dragged 1105 225)" "$(colour menu-closed 1105 225)"

# The menu's first command opens the widget's editor, a window of its own.
click 1065 205 right
shot menu-again
choose 1120 216
wait_for "the widget editor" "has_window pomiRadioWidget"
shot editor
check "the menu's edit command opens the editor, which takes the focus" \
    equal "focused" "focused: pomiRadioWidget" "$(tree | sed -n 1p)"
# Another station for the small widget: its picture follows.
sleep 0.5
choose 560 353
choose 740 398
shot edited
small_widget() { pixels digest "$work/shots/$1.ppm" 980 120 170 170; }
changed() {
    [ "$(small_widget editor)" != "$(small_widget edited)" ] || { echo "  the same picture"; return 1; }
}
check "the widget shows the station chosen in the editor" changed
check "the editor closes" equal "focused" "focused: XLogo" "$(tree | sed -n 1p)"

# A second output to the right. A drag that ends with the pointer there settles the card on it,
# even with most of the card still on the first.
swaymsg create_output >/dev/null
swaymsg output HEADLESS-2 resolution "${width}x${height}" position "$width" 0 bg "$background" solid_color >/dev/null
pointer layout $((2 * width)) "$height"
sleep 1
drag 1120 515 1620 515
shot second-output HEADLESS-2
check "a card dragged onto the second output is shown there" equal "card" "180 500 320 150" \
    "$(box_near second-output 180 500 320 150)"
check "with its place in the layout stored" equal "stored" "{1460, 500}" "$(stored_card_origin)"
# By the strip's right end, and let go just past the first output's edge.
drag 1760 515 1290 515
shot back-to-edge HEADLESS-2
check "a card let go with the pointer on the second output settles inside it" equal "card" \
    "0 500 320 150" "$(box_near back-to-edge 0 500 320 150)"
check "and that place is stored" equal "stored" "{1280, 500}" "$(stored_card_origin)"

finish
[ "$failed" -eq 0 ]
