#!/usr/bin/env bash
# Renders a beamer slide holding one TikZ picture to a PNG for the README,
# the way a reader would make it: `moddfa --format=tikz --height=6cm
# --font-size=11` (the slide's body text is 11 pt),
# \input into a frame under its title, by pdflatex, then pdftoppm. Needs
# TeX Live with beamer and TikZ (Debian: texlive-latex-recommended,
# texlive-pictures) and poppler-utils.
#
# Usage: docs/render_slide_example.sh [MODDFA_BINARY [ARGUMENTS...]]
# Default: build/moddfa 5, written to docs/moddfa-slide-5.png. The frame's
# title names the first argument, read in binary.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-$here/../build/moddfa}")
shift || true
[ "$#" -gt 0 ] || set -- 5
output="$here/moddfa-slide-$(printf '%s' "$*" | tr -c 'A-Za-z0-9' '-').png"
dpi=100

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$binary" --format=tikz --height=6cm --font-size=11 "$@" >"$work/automaton.tex"
cat >"$work/slides.tex" <<TEX
\\documentclass{beamer}
\\usepackage{tikz}
\\usetikzlibrary{automata}
\\begin{document}
\\begin{frame}{Numbers divisible by $1, read in binary}
\\centering
\\input{automaton.tex}
\\end{frame}
\\end{document}
TEX
cd "$work"
pdflatex -no-shell-escape -interaction=nonstopmode -halt-on-error slides.tex >/dev/null
if grep -q "Overfull" slides.log; then
  echo "the picture does not fit the frame" >&2
  exit 1
fi
pdftoppm -png -r "$dpi" -singlefile slides.pdf slides
cp slides.png "$output"
echo "wrote $output"
