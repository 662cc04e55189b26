#!/usr/bin/env bash
# Renders one DOT graph to a PNG for the README, the way a reader would
# draw it: `moddfa --format=dot` drawn by `neato -n2`, which keeps the
# layout's positions, curves and label places. Needs Graphviz (Debian:
# graphviz).
#
# Usage: docs/render_dot_example.sh [MODDFA_BINARY [ARGUMENTS...]]
# Default: build/moddfa 5, written to docs/moddfa-dot-5.png.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-$here/../build/moddfa}")
shift || true
[ "$#" -gt 0 ] || set -- 5
output="$here/moddfa-dot-$(printf '%s' "$*" | tr -c 'A-Za-z0-9' '-').png"
dpi=90

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$binary" --format=dot "$@" >"$work/example.dot"
neato -n2 -Tpng -Gdpi="$dpi" "$work/example.dot" -o "$work/example.png"
cp "$work/example.png" "$output"
echo "wrote $output"
