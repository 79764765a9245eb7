#!/usr/bin/env bash
# Renders the hicolor PNGs from the SVG drawings beside this script. The PNGs are
# committed so that building and installing need no image tools; run this after
# changing a drawing (needs rsvg-convert from librsvg2-bin). The checksum file
# lets the packaging check notice a drawing changed without new PNGs.
set -euo pipefail
cd "$(dirname "$0")"

name=app.trevalin.Trevalin
for size in 16 24 32 48 64 128 256 512; do
    # The smallest sizes have their own drawings on the pixel grid.
    source=$name.svg
    [ -f "$name-$size.svg" ] && source=$name-$size.svg
    mkdir -p "hicolor/${size}x${size}/apps"
    rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio \
        --output "hicolor/${size}x${size}/apps/$name.png" "$source"
done
sha256sum render-icons.sh ./*.svg > hicolor/sources.sha256
