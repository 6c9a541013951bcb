#!/usr/bin/env python3
"""Second start of the player handing its file to the running copy, against a bare Qt program.

Usage: bench/handoff/handoff.py BUILD_DIR [REPEATS]

On a fresh Xvfb screen a first player runs without a file (fresh data folder, audio off). Each
repeat times, from the spawn to the end of the process, a second start `QX clip` (it hands the
clip over and ends) and `bench/bare_qt_app` (a Qt program that makes its application object
and ends; built with -DQX_BUILD_BENCH=ON). Prints the medians in ms and the ratio QX / bare Qt
(the goal is a hand-off in at most 20 ms). Where the build has `bench/bare_core_app` (a program
that loads QtCore and ends: the floor of the player's launcher), it is timed in the same way.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))
import qxbench as qb  # noqa: E402


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = os.path.abspath(sys.argv[1])
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    qx = qb.qx_program(build)
    bare = os.path.join(build, "bench", "bare_qt_app")
    core = os.path.join(build, "bench", "bare_core_app")
    if not os.path.exists(bare):
        print(f"missing {bare}: build with -DQX_BUILD_BENCH=ON")
        return 1
    tmp = qb.temp_folder("qx-handoff-bench-")
    x = qb.Xvfb()
    try:
        clip = qb.make_clip(tmp, 640, 480, 5)
        env = qb.qx_env(tmp, x.display, "a")
        first = subprocess.Popen([qx], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            if not qb.window_of(first.pid, x.display):
                print("the first player showed no window")
                return 1
            time.sleep(3)
            res = {"QX second start": [], "bare Qt program": []}
            if os.path.exists(core):
                res["QtCore program"] = []
            for _ in range(repeats):
                second = qb.timed_run([qx, clip], env)
                if second.returncode != 0:
                    print(f"the second start ended with {second.returncode}")
                    return 1
                res["QX second start"].append(second.wall_ms)
                res["bare Qt program"].append(qb.timed_run([bare], env).wall_ms)
                if "QtCore program" in res:
                    res["QtCore program"].append(qb.timed_run([core], env).wall_ms)
                time.sleep(0.2)
        finally:
            qb.stop(first)
        med = {k: qb.median(v) for k, v in res.items()}
        for k, v in med.items():
            print(f"{k:16} {v:7.1f} ms   (min {min(res[k]):.1f}, max {max(res[k]):.1f})")
        print(f"ratio QX/bare Qt: {qb.ratio(med['QX second start'], med['bare Qt program'])}"
              f"  (QX {med['QX second start']:.1f} ms, goal <= 20 ms)")
        return 0
    finally:
        x.close()
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
