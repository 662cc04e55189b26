#!/usr/bin/env python3
"""A contact sheet of the pictures of the survey's table, to look at them as
a reader would: each picture drawn by Graphviz (neato -n2 from the DOT
output) and by pdflatex from the TikZ output (pdftoppm), tiled in an SVG
grid with its arguments and the tool's remark, and converted to PNG by
rsvg-convert. Needs Graphviz, TeX Live with TikZ, poppler-utils and librsvg.

Usage: bench/contact_sheet.py [--height=6cm] [--font-size=11] [--engine=dot|tikz|both]
                              [--bases=2:32,3:16] MODDFA OUTPUT.png
"""
import argparse
import base64
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from xml.sax.saxutils import escape

DEFAULT_TABLE = "2:32,3:16,4:12,10:8,16:6"
SIZED_TABLE = "2:12,3:8,4:6,10:4,16:3"
TILE = 240  # px per picture, the longer side


def png_size(data):
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")


def draw_dot(tool, options, n, base, work):
    name = os.path.join(work, f"d_{n}_{base}")
    run = subprocess.run([tool, "--format=dot", *options, str(n), str(base)],
                         capture_output=True, text=True)
    with open(name + ".dot", "w") as f:
        f.write(run.stdout)
    subprocess.run(["neato", "-n2", "-Tpng", "-Gdpi=96", name + ".dot", "-o", name + ".png"],
                   check=True, capture_output=True)
    with open(name + ".png", "rb") as f:
        return f.read(), run.stderr.strip()


def draw_tikz(tool, options, n, base, work):
    name = f"t_{n}_{base}"
    run = subprocess.run([tool, "--format=tikz", "--standalone", *options, str(n), str(base)],
                         capture_output=True, text=True)
    with open(os.path.join(work, name + ".tex"), "w") as f:
        f.write(run.stdout)
    subprocess.run(["pdflatex", "-no-shell-escape", "-interaction=nonstopmode",
                    "-halt-on-error", name + ".tex"], cwd=work, check=True,
                   capture_output=True)
    subprocess.run(["pdftoppm", "-png", "-r", "150", "-singlefile", name + ".pdf", name],
                   cwd=work, check=True, capture_output=True)
    with open(os.path.join(work, name + ".png"), "rb") as f:
        return f.read(), run.stderr.strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--height")
    parser.add_argument("--font-size")
    parser.add_argument("--engine", default="both", choices=["dot", "tikz", "both"])
    parser.add_argument("--bases")
    parser.add_argument("tool")
    parser.add_argument("output")
    args = parser.parse_args()
    options = []
    if args.height:
        options.append("--height=" + args.height)
    if args.font_size:
        options.append("--font-size=" + args.font_size)
    table = args.bases or (SIZED_TABLE if args.height else DEFAULT_TABLE)
    pictures = [(n, int(b)) for b, largest in (e.split(":") for e in table.split(","))
                for n in range(1, int(largest) + 1)]
    engines = ["dot", "tikz"] if args.engine == "both" else [args.engine]
    tool = os.path.abspath(args.tool)
    with tempfile.TemporaryDirectory() as work, ThreadPoolExecutor(6) as pool:
        jobs = {(p, e): pool.submit(draw_dot if e == "dot" else draw_tikz, tool, options, *p, work)
                for p in pictures for e in engines}
        tiles = {key: job.result() for key, job in jobs.items()}
    columns = 8 if len(engines) == 1 else 4
    cell_w = TILE * len(engines) + 10
    cell_h = TILE + 44
    rows = (len(pictures) + columns - 1) // columns
    width, height = columns * cell_w, rows * cell_h
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
             f'width="{width}" height="{height}"><rect width="100%" height="100%" fill="white"/>']
    for index, (n, base) in enumerate(pictures):
        x0 = (index % columns) * cell_w
        y0 = (index // columns) * cell_h
        remark = ""
        for e, engine in enumerate(engines):
            data, said = tiles[((n, base), engine)]
            remark = said.split(": ", 1)[-1] if said else "keeps all eight rules"
            w, h = png_size(data)
            scale = min(TILE / w, TILE / h, 1.5)
            href = "data:image/png;base64," + base64.b64encode(data).decode()
            parts.append(f'<image x="{x0 + e * TILE}" y="{y0 + 14}" width="{w * scale:.0f}" '
                         f'height="{h * scale:.0f}" xlink:href="{href}"/>')
        colour = "#060" if remark == "keeps all eight rules" else "#a00"
        parts.append(f'<text x="{x0 + 4}" y="{y0 + 11}" font-size="12" font-family="sans-serif">'
                     f'moddfa {escape(" ".join(options))} {n} {base}</text>')
        parts.append(f'<text x="{x0 + 4}" y="{y0 + cell_h - 18}" font-size="9" fill="{colour}" '
                     f'font-family="sans-serif">{escape(remark[:70])}</text>')
        parts.append(f'<text x="{x0 + 4}" y="{y0 + cell_h - 7}" font-size="9" fill="{colour}" '
                     f'font-family="sans-serif">{escape(remark[70:140])}</text>')
    parts.append("</svg>")
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as f:
        f.write("".join(parts))
        sheet = f.name
    subprocess.run(["rsvg-convert", "-b", "white", sheet, "-o", args.output], check=True)
    os.unlink(sheet)
    print(f"wrote {args.output}: {len(pictures)} pictures")
    return 0


if __name__ == "__main__":
    sys.exit(main())
