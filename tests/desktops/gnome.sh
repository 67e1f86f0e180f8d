#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The card and the widgets on GNOME: GNOME Shell (or, without it, its compositor mutter) as a
# headless Wayland session with a virtual monitor. The programs run through XWayland, as they do
# on a GNOME desktop.
if [ -z "${POMI_IN_SESSION_BUS:-}" ] && command -v dbus-run-session >/dev/null; then
    POMI_IN_SESSION_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
source "$(dirname "$0")/common.sh"
have Xwayland || skip "Xwayland is not installed"
if have gnome-shell; then
    shell=gnome-shell
    # The shell asks logind on the system bus; a private bus stands in, where nothing answers.
    dbus-daemon --session --fork --address="unix:path=$XDG_RUNTIME_DIR/system_bus" \
        --print-pid >"$root/system-bus.pid"
    pids+=("$(cat "$root/system-bus.pid")")
    export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/system_bus
elif have mutter; then
    shell=mutter
else
    skip "neither gnome-shell nor mutter is installed"
fi

# Two fixed workspaces, where GNOME adds and removes them as they fill.
gsettings set org.gnome.mutter dynamic-workspaces false
gsettings set org.gnome.desktop.wm.preferences num-workspaces 2

socket=pomi-gnome-$$
unset DISPLAY WAYLAND_DISPLAY
"$shell" --headless --wayland --virtual-monitor 1920x1080 --wayland-display="$socket" \
    >"$root/shell.log" 2>&1 &
compositor=$!
pids+=($compositor)
wait_for "$shell's X display" "grep -q 'Using public X11 display' '$root/shell.log'" \
    "kill -0 $compositor 2>/dev/null || { cat '$root/shell.log'; skip '$shell did not start'; }"
export DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$root/shell.log" | head -1)
export XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* | head -1)
export WAYLAND_DISPLAY=$socket
wait_for "$shell as the X11 window manager" \
    "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'"
echo "on $shell"
if [ "$shell" = gnome-shell ]; then
    # The shell opens on its overview, as after a login; the desktop is behind it.
    overview() {
        gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
            --method org.freedesktop.DBus.Properties."$@"
    }
    wait_for "the shell to leave its overview" \
        "overview Get org.gnome.Shell OverviewActive | grep -q false" \
        "overview Set org.gnome.Shell OverviewActive '<false>' >/dev/null 2>&1 || true"
fi

# The shell composes the screen itself: XWayland has no picture of its root.
screenshot() { [ "$shell" = gnome-shell ] && "$build/tests/desktops/pomi-gnome-screenshot" "$1"; }
run_x11_checks gnome

# A session that asks Qt programs for Wayland still gets the card and the widgets on the desktop.
export QT_QPA_PLATFORM=wayland
start_programs
for id in card small medium; do
    check "with Qt asked for Wayland, the $id is a desktop window below the other program's" \
        bash -c "$(declare -f prop stack_index below hex desktop_window); desktop_window ${!id} && below ${!id} $logo"
done
stop_programs
finish
