#!/usr/bin/env bash
# Renders one picture to a PNG for the README, the way a reader would
# typeset it: latex, dvips and ps2pdf with the gastex package, then cropped
# to the marks that Ghostscript measures (dvips -E and the standalone class
# both miss the loops, which GasTeX draws in PostScript outside the box).
# Needs TeX Live with gastex (Debian: texlive-latex-base, texlive-latex-extra,
# texlive-science), ghostscript and poppler-utils.
#
# Usage: docs/render_example.sh [MODDFA_BINARY [ARGUMENTS...]]
# Default: build/moddfa 5, written to docs/moddfa-5.png.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-$here/../build/moddfa}")
shift || true
[ "$#" -gt 0 ] || set -- 5
output="$here/moddfa-$(printf '%s' "$*" | tr -c 'A-Za-z0-9' '-').png"
dpi=90

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$binary" "$@" >"$work/picture.tex"
cat >"$work/example.tex" <<'TEX'
\documentclass{article}
\usepackage[a4paper,margin=1cm]{geometry}
\usepackage{gastex}
\pagestyle{empty}
\begin{document}
\input{picture.tex}
\end{document}
TEX
cd "$work"
latex -interaction=nonstopmode -halt-on-error example.tex >/dev/null
dvips -q example.dvi -o example.ps
ps2pdf example.ps example.pdf
# %%HiResBoundingBox: llx lly urx ury, in points from the lower left.
read -r llx lly urx ury < <(gs -q -dNOPAUSE -dBATCH -sDEVICE=bbox example.pdf 2>&1 |
  awk '/HiResBoundingBox/ { print $2, $3, $4, $5 }')
page_height=$(pdfinfo example.pdf | awk '/Page size/ { print $5 }')
read -r x y width height < <(awk -v d="$dpi" -v h="$page_height" \
  -v l="$llx" -v b="$lly" -v r="$urx" -v t="$ury" 'BEGIN {
    m = 8  # pixels of margin
    printf "%d %d %d %d\n", l*d/72 - m, (h - t)*d/72 - m, (r - l)*d/72 + 2*m, (t - b)*d/72 + 2*m }')
pdftoppm -png -r "$dpi" -x "$x" -y "$y" -W "$width" -H "$height" -singlefile example.pdf example
cp example.png "$output"
echo "wrote $output"
