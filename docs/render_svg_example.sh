#!/usr/bin/env bash
# Renders one SVG image to a PNG for the README: `moddfa --format=svg`
# drawn by rsvg-convert on a white background, at the image's own size in
# millimetres. Needs librsvg (Debian: librsvg2-bin).
#
# Usage: docs/render_svg_example.sh [MODDFA_BINARY [ARGUMENTS...]]
# Default: build/moddfa 5, written to docs/moddfa-svg-5.png.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-$here/../build/moddfa}")
shift || true
[ "$#" -gt 0 ] || set -- 5
output="$here/moddfa-svg-$(printf '%s' "$*" | tr -c 'A-Za-z0-9' '-').png"
dpi=100

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$binary" --format=svg "$@" >"$work/example.svg"
rsvg-convert -b white -d "$dpi" -p "$dpi" "$work/example.svg" -o "$work/example.png"
cp "$work/example.png" "$output"
echo "wrote $output"
