#!/usr/bin/env bash
# Builds the Debian package from a configured and built folder into a temporary folder and
# checks what a fresh system needs from it: the libraries found for the programs, and the files
# that register the programs, their icon and the link scheme with the desktop.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/pomi_*.deb)
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

failed=0
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libqt6widgets6 libcurl4 libvips42 libsqlite3-0 libicu72 qt6-qpa-plugins libqt6svg6 \
    desktop-file-utils qt6-translations-l10n; do
    grep -q "\b$library\b" <<<"$depends" || { echo "missing dependency: $library"; failed=1; }
done

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for file in \
    ./usr/bin/pomi ./usr/bin/pomiOnAir ./usr/bin/pomiRadioWidget \
    ./usr/share/applications/jp.pomi.pomiOnAir.desktop \
    ./usr/share/applications/jp.pomi.pomiOnAir.pomiRadioWidget.desktop \
    ./usr/share/metainfo/jp.pomi.pomiOnAir.metainfo.xml \
    ./usr/share/metainfo/jp.pomi.pomiOnAir.pomiRadioWidget.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/jp.pomi.pomiOnAir.svg \
    ./usr/share/icons/hicolor/22x22/apps/jp.pomi.pomiOnAir.png \
    ./usr/share/icons/hicolor/256x256/apps/jp.pomi.pomiOnAir.png; do
    grep -qxF "$file" <<<"$contents" || { echo "missing file: $file"; failed=1; }
done
# libvips comes in the thumbnail module, found from the programs' folder.
grep -qx '\./usr/lib/\(.*/\)\?pomi/pomi-vips-thumbnail\.so' <<<"$contents" ||
    { echo "missing file: the thumbnail module"; failed=1; }
# So do libcurl, in the transfer module, and what pomi card draws with, in the card module.
for module in pomi-curl-transport pomi-card; do
    grep -qx "\./usr/lib/\(.*/\)\?pomi/$module\.so" <<<"$contents" ||
        { echo "missing file: $module.so"; failed=1; }
done
if grep -q 'test\|bench\|icon_raster' <<<"$(grep '^./usr/bin/' <<<"$contents")"; then
    echo "a build tool is packaged:"; grep '^./usr/bin/' <<<"$contents"; failed=1
fi
exit $failed
