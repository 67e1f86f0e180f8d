#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The card and the widgets under openbox, a reparenting stacking window manager without a
# compositor, on a virtual X screen.
source "$(dirname "$0")/common.sh"
have openbox && have Xvfb || skip "openbox or Xvfb is not installed"

display_file=$root/display
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$display_file" 2>"$root/xvfb.log" &
pids+=($!)
wait_for "the X server" "[ -s '$display_file' ]"
export DISPLAY=:$(cat "$display_file")
openbox --sm-disable >"$root/openbox.log" 2>&1 &
pids+=($!)
wait_for "openbox" "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'"

# Nothing draws the root, so what the card leaves uncovered is black.
CAN_IMPORT_ROOT=1 run_x11_checks openbox
finish
