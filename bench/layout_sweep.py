#!/usr/bin/env python3
"""Times the layout of every picture of up to 256 loops and edges, at a few
sizes, and reports the slowest, against a reference build where one is given.

Every N and BASE with N * BASE <= 256 (base 1 to 255, the larger bases
spelled with an alphabet of every byte, printable ones first) is drawn as
SVG, which lays the picture out in full, at each size below. A picture's
time is the processor time (user and system) of the whole run, the least of
--rounds runs: the layout is nearly all of it, and the least of a few runs
is what holds on a shared, loaded machine. With a reference, the two
binaries run in turn on each picture (new, reference, new, ...), and the
ratio new / reference is printed per picture and as a geometric mean, so
that the comparison holds while the machine's speed drifts.

Usage: bench/layout_sweep.py NEW [REFERENCE] [--quick] [--rounds R] [--jobs J]

--quick takes every fourth N of each base (and the pictures named in
SLOW_SHAPES) at two sizes, once: a smoke run of a minute or so.
--jobs runs that many pictures at once (default 1: on a quiet machine the
figures are cleanest one at a time).
"""

import argparse
import concurrent.futures
import math
import os
import statistics
import sys

SIZES = [
    ("default", []),
    ("height=6cm", ["--height=6cm"]),
    ("width=80mm", ["--width=80mm"]),
    ("height=6cm font-size=11", ["--height=6cm", "--font-size=11"]),
    ("width=80mm font-size=24", ["--width=80mm", "--font-size=24"]),
]
QUICK_SIZES = SIZES[:2]

# Pictures that were once the slowest: always in the quick run.
SLOW_SHAPES = [(25, 10), (12, 5), (32, 2), (20, 3), (128, 2), (113, 2), (16, 16)]


def alphabet(base):
    """BASE distinct bytes: the printable ones first, then the rest."""
    printable = list(range(0x21, 0x7F))
    rest = [b for b in range(1, 256) if b not in printable]
    return bytes((printable + rest)[:base])


def pictures(quick):
    shapes = []
    # (An argument cannot hold the byte 0: 255 symbols at most.)
    for base in range(1, 256):
        for n in range(1, 256 // base + 1):
            if quick and n % 4 != 0 and (n, base) not in SLOW_SHAPES:
                continue
            shapes.append((n, base))
    return shapes


def cpu_seconds(argv):
    """Runs argv with its output discarded; returns its user + system time."""
    with open(os.devnull, "wb") as null:
        pid = os.posix_spawn(argv[0], argv, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, null.fileno(), 1),
                                           (os.POSIX_SPAWN_DUP2, null.fileno(), 2)])
        _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"failed: {argv[1:]}")
    return usage.ru_utime + usage.ru_stime


def time_picture(binaries, options, n, base, rounds):
    """The least time of each binary over `rounds` runs taken in turn."""
    tail = [b"--format=svg"] + [o.encode() for o in options] + [
        str(n).encode(), str(base).encode()]
    if base > 16:
        tail.append(alphabet(base))
    best = [math.inf] * len(binaries)
    for _ in range(rounds):
        for i, binary in enumerate(binaries):
            best[i] = min(best[i], cpu_seconds([binary] + tail))
    return best


def report_size(name, shapes, times, have_reference):
    ms = [1000 * t[0] for t in times]
    order = sorted(range(len(shapes)), key=lambda i: -ms[i])
    print(f"\n== {name}: {len(shapes)} pictures; median {statistics.median(ms):.1f} ms, "
          f"90th percentile {sorted(ms)[int(0.9 * (len(ms) - 1))]:.1f} ms, "
          f"slowest {ms[order[0]]:.1f} ms")
    for limit in (64, 256):
        within = [i for i in range(len(shapes)) if shapes[i][0] * shapes[i][1] <= limit]
        worst = max(within, key=lambda i: ms[i])
        n, base = shapes[worst]
        print(f"   N*BASE <= {limit}: slowest {ms[worst]:.1f} ms ({n} {base})")
    print("   slowest:")
    for i in order[:8]:
        n, base = shapes[i]
        line = f"     {n:4d} {base:3d}  {ms[i]:7.1f} ms"
        if have_reference:
            line += f"   reference {1000 * times[i][1]:7.1f} ms   ratio {times[i][0] / times[i][1]:.2f}"
        print(line)
    if have_reference:
        ref_ms = [1000 * t[1] for t in times]
        ref_worst = max(range(len(shapes)), key=lambda i: ref_ms[i])
        ratios = [t[0] / t[1] for t in times if t[1] > 0 and t[0] > 0]
        n, base = shapes[ref_worst]
        print(f"   reference's slowest {ref_ms[ref_worst]:.1f} ms ({n} {base}), now "
              f"{ms[ref_worst]:.1f} ms")
        print(f"   ratio new / reference: geometric mean "
              f"{math.exp(statistics.fmean(math.log(r) for r in ratios)):.2f}, "
              f"least {min(ratios):.2f}, most {max(ratios):.2f}")
        slow = [i for i in range(len(shapes)) if ref_ms[i] >= 20]
        if slow:
            print(f"   over the {len(slow)} pictures the reference takes 20 ms or more: "
                  "geometric mean "
                  f"{math.exp(statistics.fmean(math.log(times[i][0] / times[i][1]) for i in slow)):.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("new")
    parser.add_argument("reference", nargs="?")
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--rounds", type=int, default=0, help="runs of each (default 3, quick 1)")
    parser.add_argument("--jobs", type=int, default=1)
    args = parser.parse_args()
    binaries = [os.fsencode(os.path.abspath(args.new))]
    if args.reference:
        binaries.append(os.fsencode(os.path.abspath(args.reference)))
    rounds = args.rounds or (1 if args.quick else 3)
    shapes = pictures(args.quick)
    sizes = QUICK_SIZES if args.quick else SIZES
    print(f"{len(shapes)} pictures at {len(sizes)} sizes, {rounds} round(s), {args.jobs} job(s); "
          "times are the least processor time of a run, in ms")
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        slowest_overall = (0.0, None)
        for name, options in sizes:
            times = list(pool.map(
                lambda shape: time_picture(binaries, options, shape[0], shape[1], rounds), shapes))
            report_size(name, shapes, times, len(binaries) > 1)
            worst = max(range(len(shapes)), key=lambda i: times[i][0])
            if times[worst][0] > slowest_overall[0]:
                slowest_overall = (times[worst][0], (name, shapes[worst]))
            sys.stdout.flush()
    seconds, (name, (n, base)) = slowest_overall
    print(f"\nslowest of all: {1000 * seconds:.1f} ms ({n} {base} at {name})")


if __name__ == "__main__":
    main()
