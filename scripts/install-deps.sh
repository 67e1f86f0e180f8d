#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian 12 packages that building and testing pomi need, when any is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ca-certificates clang-format
    libicu-dev libsimdjson-dev libcurl4-openssl-dev libsqlite3-dev libvips-dev nlohmann-json3-dev libssl-dev
    libjpeg-dev libexif-dev nettle-dev
    libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libsystemd-dev libxcb-damage0-dev
    qt6-base-dev libxcb1-dev libxcb-shape0-dev fonts-noto-cjk fonts-noto-cjk-extra
    liburiparser-dev
    clang-16 libclang-rt-16-dev
    dbus-daemon
    desktop-file-utils
    libqt6svg6 qt6-translations-l10n
    appstream dpkg-dev file qt6-qpa-plugins help2man lintian
    xvfb xauth xdotool xdg-utils sqlite3 polybar
    openbox mutter gnome-shell xwayland kwin-wayland x11-apps x11-utils wmctrl libglib2.0-bin
    imagemagick
    dconf-service dconf-gsettings-backend
    libwayland-dev libwayland-bin wayland-protocols sway swaybg grim python3
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
