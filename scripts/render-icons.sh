#!/usr/bin/env bash
# Renders the PNG sizes of the application icon from its SVG. The PNGs are
# checked in, so a build needs no renderer; run this after changing the SVG
# (needs rsvg-convert: apt-get install librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../data/icons"
svg=org.kalvenor.Config.svg
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --output "${size}.png" "$svg"
done
