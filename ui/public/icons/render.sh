#!/bin/sh
# Renders the application icon PNGs from the SVG sources next to this script.
# 32 px comes from the pixel-aligned small drawing; larger sizes from the full one.
set -eu
cd "$(dirname "$0")"

render() { # source size
  out="vorlek-$2.png"
  if command -v rsvg-convert >/dev/null 2>&1; then
    rsvg-convert -w "$2" -h "$2" "$1" -o "$out"
  else
    convert -background none -density 384 "$1" -resize "$2x$2" "PNG32:$out"
  fi
  echo "$out"
}

render vorlek-small.svg 32
for size in 48 64 128 256; do
  render vorlek.svg "$size"
done
