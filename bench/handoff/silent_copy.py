#!/usr/bin/env python3
"""A start beside a copy that holds the single-copy channel but does not answer.

Usage: bench/handoff/silent_copy.py BUILD_DIR [REPEATS] [BASE_BUILD_DIR]

For each repeat, on a fresh Xvfb screen with a private data folder: a first player plays a clip
and is then stopped (SIGSTOP: it keeps the channel's lock and its listening socket, and answers
nothing); a second start `QX clip2` is spawned and timed until a window of its own shows (it runs
as the player with its file). The first player is then killed. Prints the median ms; with
BASE_BUILD_DIR (or QX_BENCH_BASE), the same for that build, repeat by repeat in turn, and the
ratio of the medians and the median of the ratios per repeat.
"""
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))
import qxbench as qb  # noqa: E402


def beside_ms(qx, clip, other, tmp, tag):
    """ms from the spawn of a second start until its own window shows, beside a stopped first."""
    x = qb.Xvfb("1280x800x24")
    env = qb.qx_env(tmp, x.display, tag)
    first = second = None
    try:
        first = subprocess.Popen(qb.pin([qx, clip]), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not qb.window_of(first.pid, x.display, 30):
            raise SystemExit("the first player showed no window")
        time.sleep(2)
        first.send_signal(signal.SIGSTOP)
        t0 = time.monotonic()
        second = subprocess.Popen(qb.pin([qx, other]), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not qb.window_of(second.pid, x.display, 90):
            raise SystemExit("the second start showed no window of its own")
        return (time.monotonic() - t0) * 1000
    finally:
        for p in (second, first):
            if p and p.poll() is None:
                p.kill()
                p.wait()
        x.close()


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    qx = qb.qx_program(sys.argv[1])
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    base = qb.qx_program(sys.argv[3]) if len(sys.argv) > 3 else qb.base_program()
    tmp = qb.temp_folder("qx-silent-")
    try:
        clip = qb.make_clip(tmp, seconds=30)
        other = qb.make_clip(tmp, seconds=5, name="other.mkv")
        ours, theirs = [], []
        for i in range(repeats):
            ours.append(beside_ms(qx, clip, other, tmp, f"q{i}"))
            if base:
                theirs.append(beside_ms(base, clip, other, tmp, f"b{i}"))
        print(qb.load_average())
        print(f"start beside a stopped copy, window shown: median {qb.median(ours):.0f} ms "
              f"(min {min(ours):.0f}, max {max(ours):.0f})")
        if base:
            print(f"base: median {qb.median(theirs):.0f} ms (min {min(theirs):.0f}, max {max(theirs):.0f}); "
                  f"ratio of medians {qb.ratio(qb.median(ours), qb.median(theirs))}, "
                  f"median of ratios {qb.pair_ratio(ours, theirs)}")
    finally:
        qb.remove(tmp)
    return 0


if __name__ == "__main__":
    sys.exit(main())
