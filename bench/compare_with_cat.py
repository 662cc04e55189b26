#!/usr/bin/env python3
"""Times moddfa against `cat` copying the same bytes, both to /dev/null.

For each shape the tool's output is written once to a file; then the tool and
`cat FILE` run alternately, after one warm-up each, and the medians, the
throughput and the ratio tool/cat are printed. The tool runs on one thread;
`--processors 1` keeps the tool and cat on one processor, so that neither
gains from the other's. Also prints the peak memory of every format for
n = 10 and n = 10^7 and the start-up cost of `moddfa 3` against /bin/true.

Usage: bench/compare_with_cat.py [PATH_TO_MODDFA] [--rounds N]
"""

import argparse
import os
import statistics
import tempfile
import time

WIDE_ALPHABET = bytes(range(1, 256))

SHAPES = [
    ("edge-heavy", [b"200000", b"10"]),
    ("node-heavy", [b"2000000", b"2"]),
    ("wide", [b"10000", b"255", WIDE_ALPHABET]),
    ("tikz-edges", [b"--format=tikz", b"200000", b"10"]),
    ("tikz-nodes", [b"--format=tikz", b"2000000", b"2"]),
    ("tikz-wide", [b"--format=tikz", b"10000", b"255", WIDE_ALPHABET]),
    ("dot-edges", [b"--format=dot", b"200000", b"10"]),
    ("dot-nodes", [b"--format=dot", b"2000000", b"2"]),
    ("dot-wide", [b"--format=dot", b"10000", b"255", WIDE_ALPHABET]),
    ("svg-edges", [b"--format=svg", b"200000", b"10"]),
    ("svg-nodes", [b"--format=svg", b"2000000", b"2"]),
    ("svg-wide", [b"--format=svg", b"10000", b"255", WIDE_ALPHABET]),
]


def run(argv, stdout_path=os.devnull):
    """Runs argv with stdout to a file and standard error to /dev/null (the
    tool remarks there on pictures too large for the label search); returns
    (seconds, rusage)."""
    with open(stdout_path, "wb") as out, open(os.devnull, "wb") as err:
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=[
            (os.POSIX_SPAWN_DUP2, out.fileno(), 1), (os.POSIX_SPAWN_DUP2, err.fileno(), 2)])
        _, status, usage = os.wait4(pid, 0)
        elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"failed: {argv[:3]}")
    return elapsed, usage


def peak_kib(argv):
    """Peak resident memory of argv, through /usr/bin/time: a child spawned
    from this interpreter would report the interpreter's own peak."""
    with tempfile.NamedTemporaryFile("r") as report:
        run([b"/usr/bin/time", b"-f", b"%M", b"-o", report.name.encode()] + argv)
        return int(report.read().split()[-1])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("moddfa", nargs="?",
                        default=os.path.join(here, "..", "build", "moddfa"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--processors", type=int, default=0,
                        help="run everything on this many processors (default: all)")
    args = parser.parse_args()
    if args.processors > 0:
        # Children inherit the affinity, cat and the tool alike.
        allowed = sorted(os.sched_getaffinity(0))[:args.processors]
        os.sched_setaffinity(0, allowed)
    print(f"processors: {len(os.sched_getaffinity(0))}")
    tool = os.path.abspath(args.moddfa).encode()
    cat = b"/bin/cat"

    print(f"{'shape':<11} {'arguments':<26} {'bytes':>11} {'tool ms':>8} "
          f"{'cat ms':>7} {'tool MB/s':>10} {'cat MB/s':>9} {'ratio':>6}")
    worst = 0.0
    with tempfile.TemporaryDirectory() as scratch:
        for name, shape in SHAPES:
            path = os.path.join(scratch, name)
            run([tool] + shape, path)
            size = os.path.getsize(path)
            run([tool] + shape)
            run([cat, path.encode()])
            tool_times, cat_times = [], []
            for _ in range(args.rounds):
                tool_times.append(run([tool] + shape)[0])
                cat_times.append(run([cat, path.encode()])[0])
            tool_s = statistics.median(tool_times)
            cat_s = statistics.median(cat_times)
            ratio = tool_s / cat_s
            worst = max(worst, ratio)
            shown = b" ".join(a if len(a) < 8 or a.startswith(b"--") else b"<%d bytes>" % len(a)
                              for a in shape)
            print(f"{name:<11} {shown.decode():<26} {size:>11} {tool_s * 1e3:>8.1f} "
                  f"{cat_s * 1e3:>7.1f} {size / tool_s / 1e6:>10.0f} "
                  f"{size / cat_s / 1e6:>9.0f} {ratio:>6.2f}")
    print(f"worst ratio tool/cat: {worst:.2f}")

    if not os.path.exists("/usr/bin/time"):
        raise SystemExit("peak memory needs /usr/bin/time (Debian package time)")
    for format_name in (b"gastex", b"tikz", b"dot", b"svg"):
        option = b"--format=" + format_name
        small = peak_kib([tool, option, b"10"])
        large = peak_kib([tool, option, b"10000000"])
        print(f"peak memory, {format_name.decode()}: n=10 {small} KiB, n=10^7 {large} KiB, "
              f"difference {large - small} KiB")

    starts = 200
    tool_start = statistics.median(run([tool, b"3"])[0] for _ in range(starts))
    true_start = statistics.median(run([b"/bin/true"])[0] for _ in range(starts))
    print(f"start-up (median of {starts}): moddfa 3 {tool_start * 1e3:.2f} ms, "
          f"/bin/true {true_start * 1e3:.2f} ms, "
          f"ratio {tool_start / true_start:.2f}")


if __name__ == "__main__":
    main()
