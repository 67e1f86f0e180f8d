#!/usr/bin/env bash
# The card and the widgets on GNOME's compositor, mutter, as a headless Wayland session with a
# virtual monitor: the programs run through XWayland, as they do on a GNOME desktop, also when
# the session asks Qt programs for Wayland.
if [ -z "${POMI_IN_SESSION_BUS:-}" ] && command -v dbus-run-session >/dev/null; then
    POMI_IN_SESSION_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
source "$(dirname "$0")/common.sh"
have mutter && have Xwayland || skip "mutter or Xwayland is not installed"

# Two fixed workspaces, where GNOME adds and removes them as they fill.
gsettings set org.gnome.mutter dynamic-workspaces false
gsettings set org.gnome.desktop.wm.preferences num-workspaces 2

socket=pomi-mutter-$$
unset DISPLAY WAYLAND_DISPLAY
mutter --headless --wayland --virtual-monitor 1920x1080 --wayland-display="$socket" \
    >"$root/mutter.log" 2>&1 &
compositor=$!
pids+=($compositor)
wait_for "mutter's X display" "grep -q 'Using public X11 display' '$root/mutter.log'" \
    "kill -0 $compositor 2>/dev/null || { cat '$root/mutter.log'; skip 'mutter did not start'; }"
export DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$root/mutter.log" | head -1)
export XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* | head -1)
export WAYLAND_DISPLAY=$socket
wait_for "mutter as the X11 window manager" "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'"

run_x11_checks gnome
finish
