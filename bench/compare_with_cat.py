#!/usr/bin/env python3
"""Times moddfa against `cat` copying the same bytes, both to /dev/null.

For each shape the tool's output is written once to a file; then the tool and
`cat FILE` run alternately, after one warm-up each, and the medians, the
throughput and the ratio tool/cat are printed. The tool runs on one thread;
`--processors 1` keeps the tool and cat on one processor, so that neither
gains from the other's. Also prints the peak memory of every format for
n = 10 and n = 10^7 and the start-up cost of `moddfa 3` against /bin/true.

With --against OLD_MODDFA, a second build runs in the same turns (tool,
old, cat), so that the two are measured side by side under the same load:
each shape's line then also gives the old build's median and ratio, and
whether its output is the same.

Usage: bench/compare_with_cat.py [PATH_TO_MODDFA] [--rounds N] [--processors P]
                                 [--against OLD_MODDFA] [--only TEXT]
"""

import argparse
import filecmp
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
    ("table-edges", [b"--format=table", b"200000", b"10"]),
    ("table-nodes", [b"--format=table", b"2000000", b"2"]),
    ("table-wide", [b"--format=table", b"10000", b"255", WIDE_ALPHABET]),
    ("md-edges", [b"--format=markdown", b"200000", b"10"]),
    ("md-nodes", [b"--format=markdown", b"2000000", b"2"]),
    ("md-wide", [b"--format=markdown", b"10000", b"255", WIDE_ALPHABET]),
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
    parser.add_argument("--against", help="another build to time in the same turns")
    parser.add_argument("--only", help="the shapes whose names hold this text")
    args = parser.parse_args()
    if args.processors > 0:
        # Children inherit the affinity, cat and the tool alike.
        allowed = sorted(os.sched_getaffinity(0))[:args.processors]
        os.sched_setaffinity(0, allowed)
    print(f"processors: {len(os.sched_getaffinity(0))}")
    tool = os.path.abspath(args.moddfa).encode()
    cat = b"/bin/cat"
    old = os.path.abspath(args.against).encode() if args.against else None

    print(f"{'shape':<11} {'arguments':<26} {'bytes':>11} {'tool ms':>8} "
          f"{'cat ms':>7} {'tool MB/s':>10} {'cat MB/s':>9} {'ratio':>6}"
          + (f" {'old ms':>7} {'old ratio':>9} {'same':>4}" if old else ""))
    worst = 0.0
    with tempfile.TemporaryDirectory() as scratch:
        for name, shape in SHAPES:
            if args.only and args.only not in name:
                continue
            path = os.path.join(scratch, name)
            run([tool] + shape, path)
            size = os.path.getsize(path)
            run([tool] + shape)
            run([cat, path.encode()])
            same = ""
            if old:
                old_path = path + ".old"
                run([old] + shape, old_path)
                same = "yes" if filecmp.cmp(path, old_path, shallow=False) else "NO"
                os.remove(old_path)
                run([old] + shape)
            tool_times, cat_times, old_times = [], [], []
            for _ in range(args.rounds):
                tool_times.append(run([tool] + shape)[0])
                if old:
                    old_times.append(run([old] + shape)[0])
                cat_times.append(run([cat, path.encode()])[0])
            tool_s = statistics.median(tool_times)
            cat_s = statistics.median(cat_times)
            ratio = tool_s / cat_s
            worst = max(worst, ratio)
            shown = b" ".join(a if len(a) < 8 or a.startswith(b"--") else b"<%d bytes>" % len(a)
                              for a in shape)
            print(f"{name:<11} {shown.decode():<26} {size:>11} {tool_s * 1e3:>8.1f} "
                  f"{cat_s * 1e3:>7.1f} {size / tool_s / 1e6:>10.0f} "
                  f"{size / cat_s / 1e6:>9.0f} {ratio:>6.2f}"
                  + (f" {statistics.median(old_times) * 1e3:>7.1f} "
                     f"{statistics.median(old_times) / cat_s:>9.2f} {same:>4}" if old else ""))
            os.remove(path)
    print(f"worst ratio tool/cat: {worst:.2f}")

    if not os.path.exists("/usr/bin/time"):
        raise SystemExit("peak memory needs /usr/bin/time (Debian package time)")
    for format_name in (b"gastex", b"tikz", b"dot", b"svg"):
        option = b"--format=" + format_name
        small = peak_kib([tool, option, b"10"])
        large = peak_kib([tool, option, b"10000000"])
        print(f"peak memory, {format_name.decode()}: n=10 {small} KiB, n=10^7 {large} KiB, "
              f"difference {large - small} KiB")
        if old:
            small = peak_kib([old, option, b"10"])
            large = peak_kib([old, option, b"10000000"])
            print(f"  old build: n=10 {small} KiB, n=10^7 {large} KiB, "
                  f"difference {large - small} KiB")

    starts = 200
    tool_start = statistics.median(run([tool, b"3"])[0] for _ in range(starts))
    true_start = statistics.median(run([b"/bin/true"])[0] for _ in range(starts))
    print(f"start-up (median of {starts}): moddfa 3 {tool_start * 1e3:.2f} ms, "
          f"/bin/true {true_start * 1e3:.2f} ms, "
          f"ratio {tool_start / true_start:.2f}")


if __name__ == "__main__":
    main()
