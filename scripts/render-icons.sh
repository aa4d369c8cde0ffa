#!/bin/sh
# Renders the launcher icon packaging/wxexpress.svg into the PNG sizes the
# hicolor theme uses (packaging/icons/SIZE.png). Run after changing the SVG;
# the build itself only installs the PNGs kept in the repository.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -eu
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "render-icons: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2; exit 1; }
for size in 16 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" packaging/wxexpress.svg -o "packaging/icons/$size.png"
done
echo "packaging/icons: 16 24 32 48 64 128 256"
