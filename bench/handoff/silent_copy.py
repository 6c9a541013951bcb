#!/usr/bin/env python3
"""A start beside a copy that holds the single-copy channel but does not answer.

Usage: bench/handoff/silent_copy.py BUILD_DIR [REPEATS] [BASE_BUILD_DIR]

Two cases, each on a fresh Xvfb screen with a private data folder per repeat. A first player
plays a clip and then answers nothing while it keeps the channel's lock:
  - stopped: it is stopped (SIGSTOP), its channel still listening;
  - exit: it is asked to exit (Escape) with BUILD_DIR/tests/stubs/libHeldListSave.so preloaded,
    whose replace of the kept list never returns, so the exit hangs for good (its channel
    closed); skipped when that library is not built.
A second start `QX clip2` is then spawned and timed until a window of its own shows (it runs as
the player with its file) or until it ends without one (it handed its file to the first, which
never opens it). The first player is then killed. Prints the median ms of each case and what the
second start came to; with BASE_BUILD_DIR (or QX_BENCH_BASE), the same for that build, repeat by
repeat in turn, and the ratio of the medians.
"""
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))
import qxbench as qb  # noqa: E402


def beside(qx, clip, other, tmp, tag, case, held):
    """(ms, outcome) from the spawn of a second start until its own window shows ("window") or it
    ends without one ("ended"), beside a first player that does not answer."""
    x = qb.Xvfb("1280x800x24")
    env = qb.qx_env(tmp, x.display, tag)
    first_env = dict(env, LD_PRELOAD=held) if case == "exit" else env
    first = second = None
    try:
        first = subprocess.Popen(qb.pin([qx, clip]), env=first_env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        window = qb.window_of(first.pid, x.display, 30)
        if not window:
            raise SystemExit("the first player showed no window")
        time.sleep(2)
        if case == "stopped":
            first.send_signal(signal.SIGSTOP)
        else:
            marker = os.path.join(env["XDG_DATA_HOME"], "Velvane", "QX.qxp.held")
            qb.key(x.display, window, "Escape")
            end = time.monotonic() + 30
            while not os.path.exists(marker):
                if time.monotonic() > end:
                    raise SystemExit("the first player's exit did not reach the list's save")
                time.sleep(0.05)
        t0 = time.monotonic()
        second = subprocess.Popen(qb.pin([qx, other]), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = t0 + 90
        while time.monotonic() < end:
            if qb.window_of(second.pid, x.display, 0.05):
                return (time.monotonic() - t0) * 1000, "window"
            if second.poll() is not None:
                return (time.monotonic() - t0) * 1000, "ended"
        raise SystemExit("the second start neither showed a window nor ended")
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
        held = os.path.join(os.path.abspath(sys.argv[1]), "tests", "stubs", "libHeldListSave.so")
        cases = ["stopped"] + (["exit"] if os.path.exists(held) else [])
        for case in cases:
            ours, theirs = [], []
            for i in range(repeats):
                ours.append(beside(qx, clip, other, tmp, f"{case}q{i}", case, held))
                if base:
                    theirs.append(beside(base, clip, other, tmp, f"{case}b{i}", case, held))
            print(qb.load_average())
            for name, runs in (("build", ours), ("base", theirs)):
                if not runs:
                    continue
                ms = [r[0] for r in runs]
                outcomes = ", ".join(sorted({r[1] for r in runs}))
                print(f"{case}, {name}: median {qb.median(ms):.0f} ms (min {min(ms):.0f}, max {max(ms):.0f}); "
                      f"the second start: {outcomes}")
            if theirs:
                print(f"{case}: ratio of medians build / base "
                      f"{qb.ratio(qb.median([r[0] for r in ours]), qb.median([r[0] for r in theirs]))}")
    finally:
        qb.remove(tmp)
    return 0


if __name__ == "__main__":
    sys.exit(main())
