#!/usr/bin/env bash
# Builds the Debian package of a build folder with cpack and checks what it
# installs and that its dependencies were computed. Usage: BUILD_DIR
set -euo pipefail
build_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; exit 1; }
package=$(find "$scratch" -maxdepth 1 -name '*.deb' | head -n 1)
[ -n "$package" ] || { echo "cpack made no .deb"; cat "$scratch/cpack.log"; exit 1; }

files=$(dpkg-deb --contents "$package")
depends=$(dpkg-deb --field "$package" Depends)
status=0
for wanted in ./usr/bin/tavrel-reader ./usr/bin/tavrel-report \
              ./usr/share/applications/tavrel-reader.desktop \
              ./usr/share/icons/hicolor/scalable/apps/tavrel-reader.svg \
              ./usr/share/metainfo/tavrel-reader.metainfo.xml; do
    grep -q " $wanted\$" <<<"$files" || { echo "missing from the package: $wanted"; status=1; }
done
# From dpkg-shlibdeps (linked libraries) and from the list of run-time needs.
for wanted in libqt6widgets6 libqcustomplot2.1-qt6 libc6 qt6-qpa-plugins fonts-noto-color-emoji; do
    grep -q "\b$wanted\b" <<<"$depends" || { echo "Depends lacks $wanted: $depends"; status=1; }
done
[ $status -eq 0 ] && echo "package $(basename "$package") holds the viewer and its data; Depends: $depends"
exit $status
