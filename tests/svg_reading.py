#!/usr/bin/env python3
"""Reads SVG pictures of moddfa with an XML parser and prints what they draw.

For each file given: a line `file PATH`, then, tab-separated, the root's
size (`svg WIDTH HEIGHT VIEWBOX`), one line per state group (`state ID CLASS
CIRCLES TEXT_X TEXT_Y TEXT`, CIRCLES as `cx,cy,r` joined by `;`), the start
arrow (`start D`) and one line per loop or edge group (`edge ID CLASS D
TEXT_X TEXT_Y TEXT`), in document order. Texts are given as the hex of their
UTF-8; a text of several lines as its lines joined, TEXT_Y the middle of their
baselines. Anything else in the document is reported as `unexpected WHAT`; a
file that is not well-formed XML as `error MESSAGE`.
"""

import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"


def hex_of(text):
    return (text or "").encode("utf-8").hex()


def only_text(group, out):
    """The text's x, the middle of its lines' baselines, and its lines
    joined: a wrapped label's further lines are tspans, each at the text's
    x and one pitch (dy) lower than the line before."""
    texts = group.findall(SVG + "text")
    if len(texts) != 1:
        out.append(f"unexpected {len(texts)} texts in {group.get('id')}")
        return ["", "", ""]
    text = texts[0]
    lines = [text.text or ""]
    pitches = set()
    for line in text:
        if line.tag != SVG + "tspan" or line.get("x") != text.get("x") or len(line) != 0 or \
                (line.tail or ""):
            out.append(f"unexpected elements in the text of {group.get('id')}")
            continue
        pitches.add(line.get("dy"))
        lines.append(line.text or "")
    if len(pitches) > 1:
        out.append(f"unexpected pitches {sorted(pitches)} in the text of {group.get('id')}")
    y = text.get("y", "")
    if len(lines) > 1 and len(pitches) == 1:
        y = str(float(y) + (len(lines) - 1) * float(pitches.pop()) / 2)
    return [text.get("x", ""), y, hex_of("".join(lines))]


def read(path):
    out = [f"file\t{path}"]
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as error:
        return out + [f"error\t{error}"]
    if root.tag != SVG + "svg":
        return out + [f"unexpected root {root.tag}"]
    out.append("\t".join(["svg", root.get("width", ""), root.get("height", ""),
                          root.get("viewBox", "")]))
    for part in root:
        kind = part.get("class")
        if part.tag == SVG + "defs":
            continue
        if part.tag != SVG + "g" or kind not in ("states", "edges"):
            out.append(f"unexpected {part.tag} {kind}")
            continue
        for item in part:
            name = item.tag[len(SVG):]
            if kind == "edges" and name == "path" and item.get("class") == "start":
                out.append("\t".join(["start", item.get("d", "")]))
                continue
            if name != "g":
                out.append(f"unexpected {name} in {kind}")
                continue
            if kind == "states":
                circles = ";".join(",".join(c.get(a, "") for a in ("cx", "cy", "r"))
                                   for c in item.findall(SVG + "circle"))
                out.append("\t".join(["state", item.get("id", ""), item.get("class", ""),
                                      circles] + only_text(item, out)))
            else:
                paths = item.findall(SVG + "path")
                d = paths[0].get("d", "") if len(paths) == 1 else ""
                if len(paths) != 1:
                    out.append(f"unexpected {len(paths)} paths in {item.get('id')}")
                out.append("\t".join(["edge", item.get("id", ""), item.get("class", ""), d] +
                                     only_text(item, out)))
    return out


def main():
    for path in sys.argv[1:]:
        print("\n".join(read(path)))


if __name__ == "__main__":
    main()
