#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the pomi package on a fresh minimal Debian 12 (debootstrap's minbase, in a chroot)
# without its recommendations, as someone who wants no libvips would, prints apt's figures and
# checks that no libvips came along, then starts the programs there: pomi with the demo reading
# (also through its card module), pomiOnAir and the widget host on a virtual display of this
# machine, each screenshot into OUT_DIR. Needs root and Debian's mirror; takes a few minutes.
#
#   scripts/minbase-check.sh PACKAGE_DIR OUT_DIR   (PACKAGE_DIR: scripts/release-packages.sh's)
set -euo pipefail
packages=$(realpath "$1")
out=$(realpath -m "$2")

if [[ -z "${POMI_MINBASE_INNER:-}" ]]; then
    exec env POMI_MINBASE_INNER=1 xvfb-run -a -s '-screen 0 1280x800x24' "$0" "$packages" "$out"
fi

mkdir -p "$out"
target=$(mktemp -d /var/tmp/pomi-minbase-XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    umount "$target/proc" 2>/dev/null || true
    rm -rf "$target"
}
trap cleanup EXIT

echo "debootstrap --variant=minbase bookworm into $target"
debootstrap --variant=minbase bookworm "$target" http://deb.debian.org/debian >"$out/debootstrap.log"
mount -t proc proc "$target/proc"
cp "$packages"/pomi_*.deb "$target/tmp/"
cp "$XAUTHORITY" "$target/tmp/Xauthority"
inside() {
    chroot "$target" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DISPLAY="$DISPLAY" XAUTHORITY=/tmp/Xauthority XDG_RUNTIME_DIR=/run/user/0 \
        POMIRADIO_LOG=stderr "$@"
}

inside apt-get update -q >/dev/null
inside sh -c 'apt-get install -y --no-install-recommends /tmp/pomi_*.deb' >"$out/apt.log"
grep -E 'newly installed|Need to get|After this operation' "$out/apt.log"
echo "pomi alone: $(inside dpkg-query -W -f='${Installed-Size}' pomi) KiB installed"
if inside dpkg-query -W -f='${Package}\n' | grep -i vips; then
    echo "libvips was installed"
    exit 1
fi

inside mkdir -p -m 700 /run/user/0
echo "\$ POMIRADIO_DEMO=1 pomi now"
inside env POMIRADIO_DEMO=1 pomi now
# The card module, from where the package put it.
echo "\$ POMIRADIO_DEMO=1 pomi card --json"
inside env POMIRADIO_DEMO=1 pomi card --json

# start NAME WINDOW_TITLE: the program with the demo reading, until its window is shown.
start() {
    inside env POMIRADIO_DEMO=1 "$1" >"$out/$1.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 60); do
        if xdotool search --onlyvisible --name "$2" >/dev/null 2>&1; then
            sleep 1
            import -window root "$out/$1.png"
            echo "$1: window \"$2\" shown, $out/$1.png"
            return 0
        fi
        sleep 0.5
    done
    echo "$1: no window \"$2\""
    cat "$out/$1.log"
    exit 1
}
start pomiOnAir pomiOnAir
inside pomiOnAir --quit
start pomiRadioWidget 'ウィジェット'
