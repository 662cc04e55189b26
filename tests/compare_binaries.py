#!/usr/bin/env python3
"""Runs two moddfa binaries over a wide corpus of argument vectors and
compares what they write (standard output, standard error, exit status)
byte for byte. For a change that must not alter any output: build the old
and the new binary, then

    python3 tests/compare_binaries.py OLD_BINARY NEW_BINARY

Prints how many argument vectors were compared and each difference (at most
20 of them); exits 1 if there was any.
"""

import concurrent.futures
import hashlib
import subprocess
import sys

LETTERS_DIGITS = "".join(map(chr, range(ord("a"), ord("z") + 1))) + "".join(
    map(chr, range(ord("A"), ord("Z") + 1))) + "0123456789"
PRINTABLE = "".join(map(chr, range(33, 127)))  # TeX specials among them


def alphabets():
    """(name, bytes) pairs; the bytes go to the command line as they are."""
    return [
        ("ab", b"ab"),
        ("dash", b"-abc"),
        ("specials", b"\\{}%#$&_^~,"),
        ("letters-digits", LETTERS_DIGITS.encode()),
        ("printable", PRINTABLE.encode()),
        ("bytes-1-255", bytes(range(1, 256))),
        ("high", bytes(range(128, 256))),
        ("utf8", "\u00e4\u00f6\u00fc\u00df".encode()),
    ]


def corpus():
    formats = [[], ["--format=gastex"], ["--format=tikz"], ["--format=dot"], ["--format=svg"]]
    vectors = []
    small_n = list(range(0, 41)) + [47, 50, 64, 100, 127, 128, 141, 200, 255, 256, 257, 300]
    for fmt in formats:
        for standalone in ([], ["-s"]):
            pre = fmt + standalone
            for n in small_n:
                for base in list(range(1, 17)):
                    # Densest pictures only up to where they stay quick.
                    if n * min(n, base) > 6000:
                        continue
                    vectors.append(pre + [str(n), str(base)])
                vectors.append(pre + [str(n)])
            for name, alphabet in alphabets():
                for base in sorted({1, 2, 3, 10, 16, 36, 62, 94, 128, 255, len(alphabet)}):
                    if base > len(alphabet):
                        continue
                    for n in (0, 1, 2, 3, 4, 5, 7, 12, 40, 300):
                        if n * min(n, base) > 20000 and n != 300:
                            continue
                        vectors.append(pre + [str(n), str(base), alphabet])
            for n, base in ((20000, 2), (20001, 3), (100000, 10), (3000, 36), (1000000, 2)):
                vectors.append(pre + [str(n), str(base), LETTERS_DIGITS.encode()])
    # The options that change what is drawn, in every format (refusals
    # included), from the empty picture to a routed one.
    all_formats = formats + [["--format=table"], ["--format=markdown"]]
    options = (["--minimal"], ["--accept=1"], ["--accept=0,2,5"], ["--minimal", "--accept=1,3"],
               ["--read=1011"], ["--read=10", "--minimal"], ["--read=1", "--accept=1"],
               ["--font-size=11"], ["--font-size=6", "--width=80mm"], ["--width=3in"],
               ["--height=6cm", "--font-size=11"], ["--width=80mm", "--minimal"])
    for fmt in all_formats:
        for standalone in ([], ["-s"]):
            for opts in options:
                for n, base in ((0, 2), (1, 2), (3, 2), (6, 3), (7, 2), (12, 2), (16, 2),
                                (12, 10), (40, 3), (300, 2), (20001, 2)):
                    vectors.append(fmt + standalone + opts + [str(n), str(base)])
        for n in list(range(0, 13)) + [100, 20001]:
            vectors.append(fmt + ["-s", str(n), "3", "abc"])
    # Arguments that fail, and corners of the command line.
    for args in (["-1"], ["3", "0"], ["3", "17"], ["3", "3", "aa"], ["3", "17", "abc"],
                 ["abc"], [" 12abc"], ["4294967296"], ["2147483648"], ["--bogus", "3"],
                 ["--format=bad", "3"], ["--format="], ["-h"], ["--version"], ["3", "2", "01", "x"]):
        vectors.append(args)
    # The options' rules: where they may stand, values joined and separate,
    # clusters, `--`, repetition, the first failure, help winning, and the
    # formats an option is refused with.
    for args in (["-s", "--format=tikz", "5"], ["5", "--format", "dot", "3"], ["-sftikz", "4"],
                 ["-sf", "svg", "4"], ["-f"], ["-f", "--help"], ["--format", "--width=3cm"],
                 ["-x", "3"], ["-sx", "3"], ["3", "-s"], ["3", "4", "-abc"], ["-5"],
                 ["--", "-3"], ["3", "--", "--format=tikz"], ["3", "2", "--", "--x"],
                 ["--help=x", "3"], ["--standalone=yes", "3"], ["--versions", "3"],
                 ["--format=bad", "--format=tikz", "5"], ["--format=tikz", "--format=dot", "5"],
                 ["--bogus", "--help"], ["-1", "0", "--help"], ["-sVh"], ["-V", "-1"],
                 ["--width=3cm", "3"], ["--height=3cm", "--width=1in", "3"],
                 ["--width=3cm", "-f", "gastex", "-1"], ["--format=tikz", "--width=3", "3"],
                 ["--format=tikz", "--width", "3"], ["--format=tikz", "--width", "-3cm", "3"],
                 ["--format=tikz", "--width="], ["--format=dot", "--height", "2in", "3"],
                 ["--format=svg", "--width=5cm", "--width=x", "--height=y", "3"],
                 ["--width=x", "--bogus", "3"], ["--format=tikz", "3", "--width=4cm", "2"],
                 ["--format=svg", "3", "2", "01", "--width=bad"], ["-f", "", "3"],
                 ["--format=", "3"], ["-s", "--format=dot", "3"], ["--help", "--format=x"]):
        vectors.append(args)
    return vectors


def run(binary, args):
    argv = [binary] + [a if isinstance(a, bytes) else a.encode() for a in args]
    done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    # The invocation name differs between the two binaries; messages quote it.
    err = done.stderr.replace(binary.encode(), b"NAME")
    out = done.stdout.replace(binary.encode(), b"NAME")
    return hashlib.sha256(out).hexdigest(), err, done.returncode, len(out)


def compare(old, new, args):
    a = run(old, args)
    b = run(new, args)
    return args, a, b


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    old, new = sys.argv[1], sys.argv[2]
    vectors = corpus()
    differences = []
    total_bytes = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        for args, a, b in pool.map(lambda v: compare(old, new, v), vectors):
            total_bytes += a[3]
            if a != b:
                differences.append((args, a, b))
    shown = [repr([x if isinstance(x, str) else x[:20] for x in d[0]]) for d in differences[:20]]
    for line in shown:
        print("differs:", line)
    print(f"{len(vectors)} argument vectors compared, {total_bytes} bytes of output, "
          f"{len(differences)} differ")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
