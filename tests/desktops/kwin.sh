#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The card and the widgets on KDE's compositor, KWin, as a headless Wayland session with a
# virtual output: the programs run through XWayland. KWin starts this script again inside its
# session, where the checks run.
if [ "${1:-}" = --inside ]; then
    source "$(dirname "$0")/common.sh"
    wait_for "KWin as the X11 window manager" \
        "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'"
    run_x11_checks kwin >"$2" 2>&1 || true
    finish >>"$2" 2>&1
    exit
fi
if [ -z "${POMI_IN_SESSION_BUS:-}" ] && command -v dbus-run-session >/dev/null; then
    POMI_IN_SESSION_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
source "$(dirname "$0")/common.sh"
have kwin_wayland && have Xwayland || skip "kwin_wayland or Xwayland is not installed"

# Debian gives KWin a file capability to raise its limits; where the sandbox withholds that
# capability the binary cannot be started at all, while a copy without it runs. KWin's own
# platform plugin wants the binary's name.
kwin=$(command -v kwin_wayland)
if ! "$kwin" --version >/dev/null 2>&1; then
    mkdir -p "$root/kwin"
    cp "$kwin" "$root/kwin/kwin_wayland"
    kwin=$root/kwin/kwin_wayland
    "$kwin" --version >/dev/null 2>&1 || skip "kwin_wayland cannot start here"
fi

# Two virtual desktops.
mkdir -p "$XDG_CONFIG_HOME"
printf '[Desktops]\nNumber=2\nRows=1\n' >"$XDG_CONFIG_HOME/kwinrc"

socket=pomi-kwin-$$
results=$root/results
unset DISPLAY
export WAYLAND_DISPLAY=$XDG_RUNTIME_DIR/$socket
# Bounded, should the session hang.
timeout 240 "$kwin" --virtual --xwayland --width 1920 --height 1080 --socket "$socket" \
    --exit-with-session "$(cd "$(dirname "$0")" && pwd)/$(basename "$0") --inside $results" \
    >"$root/kwin.log" 2>&1 || true
[ -s "$results" ] || { tail -20 "$root/kwin.log"; fail "KWin's session ran no checks"; finish; }
cat "$results"
tail -1 "$results" | grep -q ', 0 failed$'
