#!/usr/bin/env bash
# Renders one TikZ picture to a PNG for the README, the way a reader would
# typeset it: the standalone document (`--format=tikz --standalone`), whose
# page is the picture's box with a 2 mm border, by pdflatex, then
# pdftoppm. Needs TeX Live with TikZ and the standalone class (Debian:
# texlive-latex-base, texlive-pictures, texlive-latex-extra) and
# poppler-utils.
#
# Usage: docs/render_tikz_example.sh [MODDFA_BINARY [ARGUMENTS...]]
# Default: build/moddfa 5, written to docs/moddfa-tikz-5.png.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-$here/../build/moddfa}")
shift || true
[ "$#" -gt 0 ] || set -- 5
output="$here/moddfa-tikz-$(printf '%s' "$*" | tr -c 'A-Za-z0-9' '-').png"
dpi=90

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$binary" --format=tikz --standalone "$@" >"$work/example.tex"
cd "$work"
pdflatex -no-shell-escape -interaction=nonstopmode -halt-on-error example.tex >/dev/null
pdftoppm -png -r "$dpi" -singlefile example.pdf example
cp example.png "$output"
echo "wrote $output"
