#!/usr/bin/env bash
# Renders the slides of a drawn run to one PNG strip for the README, the
# way a teacher makes them: `moddfa --format=tikz --height=7cm --read=DIGITS`,
# \input into one beamer frame, by pdflatex, each slide then set side by
# side, three to a row (by pdflatex again), and rendered by pdftoppm. Needs TeX Live with
# beamer and TikZ (Debian: texlive-latex-recommended, texlive-pictures) and
# poppler-utils.
#
# Usage: docs/render_run_strip.sh [MODDFA_BINARY [DIGITS [ARGUMENTS...]]]
# Default: build/moddfa 1011 5, written to docs/moddfa-run-1011-5.png.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-$here/../build/moddfa}")
shift || true
digits=${1:-1011}
shift || true
[ "$#" -gt 0 ] || set -- 5
output="$here/moddfa-run-$(printf '%s' "$digits $*" | tr -c 'A-Za-z0-9' '-').png"
dpi=100

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$binary" --format=tikz --height=7cm "--read=$digits" "$@" >"$work/run.tex"
cat >"$work/slides.tex" <<TEX
\\documentclass{beamer}
\\usepackage{tikz}
\\usetikzlibrary{automata}
\\begin{document}
\\begin{frame}{Reading $digits, modulo $1}
\\centering
\\input{run.tex}
\\end{frame}
\\end{document}
TEX
cd "$work"
pdflatex -no-shell-escape -interaction=nonstopmode -halt-on-error slides.tex >/dev/null
if grep -q "Overfull" slides.log; then
  echo "the picture does not fit the frame" >&2
  exit 1
fi
pages=$(pdfinfo slides.pdf | sed -n 's/^Pages: *//p')
{
  printf '%s\n' '\documentclass[border=1mm]{standalone}' '\usepackage{graphicx}' \
    '\begin{document}' '\setlength{\fboxsep}{0.5pt}%'
  # Three slides to a row, so that the README shows them large enough.
  printf '%s\n' '\begin{tabular}{@{}lll@{}}'
  for page in $(seq 1 "$pages"); do
    printf '\\fbox{\\includegraphics[page=%d,width=64mm]{slides.pdf}}' "$page"
    if [ "$page" -eq "$pages" ]; then
      printf '\n'
    elif [ $((page % 3)) -eq 0 ]; then
      printf '\\\\[1mm]\n'
    else
      printf '&\n'
    fi
  done
  printf '%s\n' '\end{tabular}'

  printf '%s\n' '\end{document}'
} >strip.tex
pdflatex -no-shell-escape -interaction=nonstopmode -halt-on-error strip.tex >/dev/null
pdftoppm -png -r "$dpi" -singlefile strip.pdf strip
cp strip.png "$output"
echo "wrote $output"
