# SPDX-License-Identifier: MIT
# Sourced by each desktop's script: the programs as a user runs them on that desktop, checked from
# outside through the X server (xprop, xwininfo, xdotool, wmctrl) against another program's
# ordinary window. A desktop's script starts its compositor or window manager, points DISPLAY at
# it and calls run_x11_checks NAME. Each check prints "ok: …" or "FAIL: …"; finish prints the
# totals and gives the exit code.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${BUILD:-$repo/build/dev}
onair=$build/pomiOnAir/pomiOnAir
widgets=$build/pomiRadioWidget/pomiRadioWidget
source "$repo/scripts/private-session.sh"
# The build's own modules: the programs look nowhere else in a build folder.
export POMIRADIO_MODULE_DIR=$build/modules
# A run that is timed out still ends what it started.
trap 'exit 143' TERM INT

passed=0
failed=0
pass() { echo "ok: $*"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
# check WHAT COMMAND…: passes when the command succeeds.
check() {
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}
finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}
# skip WHY: the desktop cannot run here; not a failure.
skip() {
    echo "skipped: $*"
    exit 0
}
have() { command -v "$1" >/dev/null 2>&1; }

# The card is shown where the screen's work area puts it; the widgets where they were placed.
small_place=(1200 300)
medium_place=(1200 620)
# The ordinary window of another program, over part of the card and the small widget.
logo_geometry=500x400+1100+0

# Window ids are decimal throughout; xprop prints them in hex.
hex() { printf '0x%x' "$1"; }
prop() { xprop -id "$1" "$2" 2>/dev/null; }
role() { prop "$1" WM_WINDOW_ROLE | sed -n 's/.*= "\(.*\)"/\1/p'; }
# "X Y W H" of a window on the root.
place() {
    # Without an id xwininfo would wait for a click.
    [ -n "$1" ] || return 1
    xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
        /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}
viewable() { [ -n "$1" ] && xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }
# Mapped windows whose role is the one given.
with_role() {
    local id
    for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
        [ "$(role "$id")" = "$1" ] && echo "$id"
    done
    return 0
}
# Position (0 = bottom) of a window in the manager's stacking order, or nothing.
stack_index() {
    xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //' | tr ',' '\n' |
        awk -v id="$(hex "$1")" '{gsub(/ /, "")} $0 == id {print NR - 1}'
}
# below A B: A stacks under B.
below() {
    local a b
    a=$(stack_index "$1")
    b=$(stack_index "$2")
    [ -n "$a" ] && [ -n "$b" ] && [ "$a" -lt "$b" ]
}
active_window() { xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p'; }

# What a desktop surface must be: a normal window that is no one's transient, below, sticky, out
# of task bar and pager, never given the input focus.
desktop_window() {
    local id=$1 states
    states=$(prop "$id" _NET_WM_STATE)
    prop "$id" _NET_WM_WINDOW_TYPE | grep -qx '_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL' &&
        ! prop "$id" WM_TRANSIENT_FOR | grep -q 'window id' &&
        grep -q _NET_WM_STATE_BELOW <<<"$states" &&
        grep -q _NET_WM_STATE_SKIP_TASKBAR <<<"$states" &&
        grep -q _NET_WM_STATE_SKIP_PAGER <<<"$states" &&
        prop "$id" _NET_WM_DESKTOP | grep -q '= 4294967295' &&
        prop "$id" WM_HINTS | grep -q 'accepts input or input focus: False' &&
        # Out of the window switcher, where the manager has a state for it (KWin).
        { ! xprop -root _NET_SUPPORTED | grep -q _KDE_NET_WM_STATE_SKIP_SWITCHER ||
            grep -q _KDE_NET_WM_STATE_SKIP_SWITCHER <<<"$states"; }
}

# drag ID FROM_X FROM_Y DX DY: the left button held down from a place of the window, moved in
# steps as a hand does, and let go.
drag() {
    local x=$2 y=$3 dx=$4 dy=$5 step
    xdotool mousemove "$x" "$y"
    sleep 0.2
    xdotool mousedown 1
    for step in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $((x + dx * step / 10)) $((y + dy * step / 10))
        sleep 0.05
    done
    sleep 0.2
    xdotool mouseup 1
    sleep 0.5
}

stored_card_origin() {
    sqlite3 "$XDG_CONFIG_HOME/pomiOnAir/defaults.sqlite3" \
        "SELECT value FROM defaults WHERE key = 'desktop-card-origin.v1'" 2>/dev/null
}
# "X Y" the widget host has stored for the widget of that id.
stored_widget_place() {
    "$widgets" list | awk -v id="$1" '$0 ~ id' | grep -o '"x":-\?[0-9]*,"y":-\?[0-9]*' |
        tr -dc '0-9, -' | tr ',' ' '
}

# The top-left of the area the desktop leaves to windows.
work_area_origin() {
    xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= \([0-9]*\), \([0-9]*\),.*/\1 \2/p' |
        grep . || echo "0 0"
}
screen_width() { xwininfo -root | awk '/Width:/{print $NF}'; }

start_programs() {
    "$onair" 2>>"$root/onair.log" &
    pids+=($!)
    wait_for "the main window" "[ -n \"\$(main_window)\" ]"
    "$onair" --toggle-card
    wait_for "the desktop card" "[ -n \"\$(with_role pomiOnAir.desktopCard)\" ]"
    "$widgets" 2>>"$root/widgets.log" &
    widget_host=$!
    pids+=($widget_host)
    wait_for "two widgets" "[ \$(with_role pomiRadio.NowPlaying | wc -l) -eq 2 ]"
    sleep 2 # the managers' answers to the client messages, and the first timelines
    card=$(with_role pomiOnAir.desktopCard)
    small=""
    medium=""
    local id
    for id in $(with_role pomiRadio.NowPlaying); do
        read -r _ _ w h < <(place "$id")
        if [ "$w" -gt "$h" ]; then medium=$id; else small=$id; fi
    done
}
main_window() {
    local id
    for id in $(xdotool search --onlyvisible --name '^pomiOnAir$' 2>/dev/null); do
        [ -z "$(role "$id")" ] && echo "$id" && return 0
    done
    return 0
}
stop_programs() {
    "$onair" --quit 2>/dev/null || true
    kill "$widget_host" 2>/dev/null || true
    wait "$widget_host" 2>/dev/null || true
    wait_for "the programs to end" "[ -z \"\$(with_role pomiOnAir.desktopCard)\$(with_role pomiRadio.NowPlaying)\" ]"
}

# A window of another program under the card's lower part, itself kept below, which reports the
# clicks it receives: those that go through the card.
start_click_probe() {
    local x y
    read -r x y < <(work_area_origin)
    # Below the strip, leaving room for a title bar that a manager may add above it.
    xev -name pomi-click-probe -geometry "200x80+$(($(screen_width) - 342 + 40))+$((y + 24 + 40))" \
        -event button \
        >"$root/probe.log" 2>&1 &
    pids+=($!)
    wait_for "the click probe" "[ -n \"\$(xdotool search --onlyvisible --name pomi-click-probe 2>/dev/null)\" ]"
    probe=$(xdotool search --onlyvisible --name pomi-click-probe | head -1)
    wmctrl -i -r "$(hex "$probe")" -b add,below
    sleep 0.5
    local px py pw ph
    read -r px py pw ph < <(place "$probe")
    # Inside the probe and the card, below the card's strip.
    probe_at=($((px + pw / 2)) $((py + ph / 2 > y + 24 + 70 ? py + ph / 2 : y + 24 + 70)))
}
probe_clicks() { grep -c '^ButtonPress' "$root/probe.log" || true; }

# clean_corner PICTURE X Y: the 20 × 20 square there shows only the bare black screen and the
# card's gradient (blue above 40), nothing between: a half-covered edge pixel inside a one-bit
# shape shows as a dark fringe.
clean_corner() {
    convert "$1" -crop "20x20+$2+$3" +repage txt:- |
        sed -n 's/^[0-9]*,[0-9]*: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | awk '{
        r = $1; g = $2; b = $3
        if (!(r == 0 && g == 0 && b == 0) && b <= 40) bad++
        if (b > 40) card++
    } END { exit !(bad == 0 && card > 0) }'
}

# run_x11_checks NAME: every check on the desktop DISPLAY names; NAME for the screenshot.
run_x11_checks() {
    local name=$1 x0 y0 width
    read -r x0 y0 < <(work_area_origin)
    width=$(screen_width)
    xlogo -geometry "$logo_geometry" 2>/dev/null &
    pids+=($!)
    wait_for "the other program's window" "[ -n \"\$(xdotool search --onlyvisible --class xlogo 2>/dev/null)\" ]"
    logo=$(xdotool search --onlyvisible --class xlogo | head -1)
    start_click_probe
    place_widget small 1 small "${small_place[@]}" jWave
    place_widget medium 2 medium "${medium_place[@]}" jWave
    start_programs
    local main
    main=$(main_window)

    check "the card is a desktop window" desktop_window "$card"
    check "the small widget is a desktop window" desktop_window "$small"
    check "the medium widget is a desktop window" desktop_window "$medium"
    check "the card sits in the top-right corner" \
        test "$(place "$card")" = "$((x0 + width - 342)) $((y0 + 24)) 320 150"
    check "the small widget is where it was placed" \
        test "$(place "$small")" = "${small_place[*]} 170 170"
    check "the medium widget is where it was placed" \
        test "$(place "$medium")" = "${medium_place[*]} 364 170"

    stacked_below() {
        local when=$1 id other
        for id in card small medium; do
            for other in logo main; do
                check "the $id below the $other window $when" below "${!id}" "${!other}"
            done
        done
    }
    stacked_below "at start"
    if [ "${CAN_IMPORT_ROOT:-}" = 1 ]; then
        read -r cx cy _ < <(place "$card")
        import -window root "$root/start.png"
        check "the card's lower left corner is cut cleanly, with no dark fringe" \
            clean_corner "$root/start.png" "$cx" $((cy + 130))
        check "the card's lower right corner is cut cleanly, with no dark fringe" \
            clean_corner "$root/start.png" $((cx + 300)) $((cy + 130))
        if [ -n "${SHOTS:-}" ]; then mkdir -p "$SHOTS" && cp "$root/start.png" "$SHOTS/$name-start.png"; fi
    elif [ -n "${SHOTS:-}" ] && declare -F screenshot >/dev/null; then
        mkdir -p "$SHOTS"
        screenshot "$SHOTS/$name-start.png" || echo "no screenshot on $name"
    fi
    xdotool windowactivate --sync "$main" 2>/dev/null || wmctrl -i -a "$(hex "$main")"
    sleep 0.5
    stacked_below "with the main window active"
    xdotool windowactivate --sync "$logo" 2>/dev/null || wmctrl -i -a "$(hex "$logo")"
    sleep 0.5
    stacked_below "with the other program active"

    # Through the card outside its strip, to the window below; the strip keeps its own clicks.
    check "the click probe lies under the card" below "$probe" "$card"
    local before
    before=$(probe_clicks)
    xdotool mousemove "${probe_at[@]}" click 1
    sleep 0.5
    check "a click on the card reaches the window below" test "$(probe_clicks)" -gt "$before"
    read -r cx cy _ < <(place "$card")
    before=$(probe_clicks)
    local focused
    focused=$(active_window)
    xdotool mousemove $((cx + 160)) $((cy + 20)) click 1
    sleep 0.5
    check "a click on the strip stays with the card" test "$(probe_clicks)" -eq "$before"
    check "a click on the strip leaves the focus where it was" test "$(active_window)" = "$focused"

    # Every workspace.
    [ "$(xprop -root _NET_NUMBER_OF_DESKTOPS | sed 's/.*= //')" -ge 2 ] 2>/dev/null ||
        wmctrl -n 2
    sleep 0.5
    wmctrl -s 1
    sleep 1
    check "the desktop shows the second workspace" \
        test "$(xprop -root _NET_CURRENT_DESKTOP | sed 's/.*= //')" = 1
    for id in card small medium; do
        check "the $id is on the second workspace too" \
            bash -c "xprop -id ${!id} _NET_WM_DESKTOP | grep -q '= 4294967295' && xwininfo -id ${!id} | grep -q IsViewable"
    done
    wmctrl -s 0
    sleep 1

    # Drags, and the places they store.
    drag "$card" $((cx + 160)) $((cy + 20)) -700 400
    local moved_x=$((cx - 700)) moved_y=$((cy + 400))
    check "the card follows a drag of its strip" test "$(place "$card")" = "$moved_x $moved_y 320 150"
    check "the dragged card's place is stored" test "$(stored_card_origin)" = "{$moved_x, $moved_y}"
    drag "$medium" $((medium_place[0] + 180)) $((medium_place[1] + 85)) -800 -100
    local widget_x=$((medium_place[0] - 800)) widget_y=$((medium_place[1] - 100))
    check "the medium widget follows a drag" test "$(place "$medium")" = "$widget_x $widget_y 364 170"
    check "the dragged widget's place is stored" test "$(stored_widget_place medium)" = "$widget_x $widget_y"
    check "a drag gives a widget no focus" test "$(active_window)" != "$(hex "$medium")"
    stacked_below "after the drags"

    if [ -n "${SHOTS:-}" ]; then
        mkdir -p "$SHOTS"
        if declare -F screenshot >/dev/null; then
            screenshot "$SHOTS/$name.png" || echo "no screenshot on $name"
        else
            import -window root "$SHOTS/$name.png"
        fi
    fi

    # At twice the scale the places stay where the user put them on screen.
    stop_programs
    export QT_SCALE_FACTOR=2
    start_programs
    unset QT_SCALE_FACTOR
    check "at scale 2 the card comes back where it was dragged" \
        test "$(place "$card")" = "$moved_x $moved_y 640 300"
    check "at scale 2 the widget comes back where it was dragged" \
        test "$(place "$medium")" = "$widget_x $widget_y 728 340"
    check "at scale 2 the small widget stays where it was placed" \
        test "$(place "$small" | cut -d' ' -f1-2)" = "${small_place[*]}"
    check "at scale 2 the stored places keep their meaning" \
        test "$(stored_card_origin) $(stored_widget_place medium)" = "{$moved_x, $moved_y} $widget_x $widget_y"
    stop_programs
}
