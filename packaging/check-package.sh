#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages from a configured and built folder into a temporary folder and
# checks what a fresh system needs from them: pomi with the libraries the programs load at start
# and the files that register the programs, their icon and the link scheme with the desktop;
# pomi-thumbnail-extra with the thumbnail module and libvips, which pomi only recommends.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; exit 1; }
main=$(ls "$out"/pomi_*.deb)
extra=$(ls "$out"/pomi-thumbnail-extra_*.deb)

failed=0
fail() { echo "$*"; failed=1; }
# field PACKAGE NAME: the control field, one line.
field() { dpkg-deb -f "$1" "$2"; }
# has_relation TEXT PACKAGE: whether the relation list names the package.
has_relation() { grep -qE "(^|, )$2( |,|$)" <<<"$1"; }

for deb in "$main" "$extra"; do
    echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
    echo "  Depends: $(field "$deb" Depends)"
    echo "  Recommends: $(field "$deb" Recommends)"
done

depends=$(field "$main" Depends)
for package in libqt6widgets6 libcurl4 libsqlite3-0 libicu72 qt6-qpa-plugins libqt6svg6 \
    desktop-file-utils qt6-translations-l10n hicolor-icon-theme; do
    has_relation "$depends" "$package" || fail "pomi: missing dependency: $package"
done
for package in libvips42 pomi-thumbnail-extra; do
    if has_relation "$depends" "$package"; then fail "pomi depends on $package"; fi
done
has_relation "$(field "$main" Recommends)" pomi-thumbnail-extra ||
    fail "pomi does not recommend pomi-thumbnail-extra"
version=$(field "$main" Version)
extra_depends=$(field "$extra" Depends)
for package in libvips42 "pomi \(= $version\)"; do
    has_relation "$extra_depends" "$package" || fail "pomi-thumbnail-extra: missing dependency: $package"
done

contents() { dpkg-deb -c "$1" | awk '{print $NF}'; }
main_files=$(contents "$main")
extra_files=$(contents "$extra")
for file in \
    ./usr/bin/pomi ./usr/bin/pomiOnAir ./usr/bin/pomiRadioWidget \
    ./usr/share/man/man1/pomi.1.gz ./usr/share/man/man1/pomiOnAir.1.gz \
    ./usr/share/man/man1/pomiRadioWidget.1.gz \
    ./usr/share/doc/pomi/copyright ./usr/share/doc/pomi/changelog.gz \
    ./usr/share/applications/jp.pomi.pomiOnAir.desktop \
    ./usr/share/applications/jp.pomi.pomiOnAir.pomiRadioWidget.desktop \
    ./usr/share/metainfo/jp.pomi.pomiOnAir.metainfo.xml \
    ./usr/share/metainfo/jp.pomi.pomiOnAir.pomiRadioWidget.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/jp.pomi.pomiOnAir.svg \
    ./usr/share/icons/hicolor/22x22/apps/jp.pomi.pomiOnAir.png \
    ./usr/share/icons/hicolor/256x256/apps/jp.pomi.pomiOnAir.png; do
    grep -qxF "$file" <<<"$main_files" || fail "pomi: missing file: $file"
done
for file in ./usr/share/doc/pomi-thumbnail-extra/copyright \
    ./usr/share/doc/pomi-thumbnail-extra/changelog.gz; do
    grep -qxF "$file" <<<"$extra_files" || fail "pomi-thumbnail-extra: missing file: $file"
done
# The programs find their modules beside them as installed, off the linker's search path: the
# thumbnail module with libvips in the extra package; libcurl in the transfer module and what
# pomi card draws with in the card module, both in pomi.
grep -qx '\./usr/lib/[^/]*/pomi/pomi-vips-thumbnail\.so' <<<"$extra_files" ||
    fail "pomi-thumbnail-extra: missing file: the thumbnail module"
if grep -q 'vips' <<<"$main_files"; then fail "pomi holds the thumbnail module"; fi
for module in pomi-curl-transport pomi-card; do
    grep -qx "\./usr/lib/[^/]*/pomi/$module\.so" <<<"$main_files" ||
        fail "pomi: missing file: $module.so"
done
if grep -q 'test\|bench\|icon_raster' <<<"$(grep '^./usr/bin/' <<<"$main_files")"; then
    fail "a build tool is packaged: $(grep '^./usr/bin/' <<<"$main_files")"
fi

# The changelog's newest entry is this version.
changelog=$(dpkg-deb --fsys-tarfile "$main" | tar -xO ./usr/share/doc/pomi/changelog.gz | gzip -dc)
head -n 1 <<<"$changelog" | grep -q "^pomi ($version) " ||
    fail "the changelog's newest entry is not $version: $(head -n 1 <<<"$changelog")"
exit $failed
