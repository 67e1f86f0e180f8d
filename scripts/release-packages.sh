#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages as a release would, twice: each time from its own copy of the
# checkout in a folder of a different name and depth, in a Release build of only what the
# packages hold, with the same SOURCE_DATE_EPOCH (default: the time of the last commit). Fails
# unless both builds give the same bytes and no packaged file names the folder it was built in,
# then leaves the packages in OUT_DIR.
#
#   scripts/release-packages.sh OUT_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "$1")

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
build_number=$(git rev-list --count HEAD)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
roots=("$work/one" "$work/second/checkout")

for root in "${roots[@]}"; do
    mkdir -p "$root/src"
    git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$root/src"
    # The copy has no git history, so the build number comes from this checkout.
    cmake -S "$root/src" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DPOMI_BENCHMARKS=OFF -DPOMI_BUILD_NUMBER="$build_number" >"$root/configure.log" ||
        { cat "$root/configure.log"; exit 1; }
    cmake --build "$root/build" >"$root/build.log" || { tail -n 50 "$root/build.log"; exit 1; }
    cpack --config "$root/build/CPackConfig.cmake" -G DEB -B "$root/packages" >"$root/cpack.log" ||
        { cat "$root/cpack.log"; exit 1; }
done

failed=0
for deb in "${roots[0]}"/packages/*.deb; do
    name=$(basename "$deb")
    other=${roots[1]}/packages/$name
    if ! cmp -s "$deb" "$other"; then
        echo "not reproducible: $name"
        # Which packaged files differ, for a start.
        for root in "${roots[@]}"; do
            mkdir -p "$root/unpacked/$name"
            dpkg-deb -R "$root/packages/$name" "$root/unpacked/$name"
        done
        diff -rq "${roots[0]}/unpacked/$name" "${roots[1]}/unpacked/$name" || true
        failed=1
    fi
    mkdir -p "$work/contents/$name"
    dpkg-deb -x "$deb" "$work/contents/$name"
done
# Either build folder, or the sources' folder, in any packaged file.
if grep -rla "$work/" "$work/contents"; then
    echo "a packaged file names the folder it was built in"
    failed=1
fi
[ $failed -eq 0 ] || exit 1

mkdir -p "$out"
cp "${roots[0]}"/packages/*.deb "$out/"
echo "reproducible: $(cd "$out" && ls -- *.deb | tr '\n' ' ')(SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
