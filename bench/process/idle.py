#!/usr/bin/env python3
"""CPU of the player while idle, against mpv, in one run.

Usage: bench/process/idle.py BUILD_DIR [REPEATS] [SECONDS]

Two states, each on a fresh Xvfb screen, each program measured as its whole process tree:
  - no file: `QX` without arguments; `mpv --idle=yes --force-window=yes`;
  - paused: the 720p clip opened and paused (QX: its Pause key "V" after 3 s; mpv: --pause).
After 3 s to settle, the share of one core used over SECONDS (default 10) is read from /proc.
Prints the medians in percent of a core and the ratios QX / mpv (the goal is QX at or below
0.2 % of a core; mpv sits at 0, so the ratio is often undefined).
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qxbench as qb  # noqa: E402


def measure(cmd, env, seconds, pause_key=None):
    x = qb.Xvfb()
    try:
        env = dict(env, DISPLAY=x.display)
        proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            win = qb.window_of(proc.pid, x.display)
            time.sleep(3)
            if pause_key:
                qb.key(x.display, win, pause_key)
                time.sleep(1)
            return qb.cpu_share(proc.pid, seconds)
        finally:
            qb.stop(proc)
    finally:
        x.close()


def main():
    args = qb.arguments(__doc__, 10, float)
    if args is None:
        return 2
    qx, repeats, seconds = args
    tmp = qb.temp_folder("qx-idle-bench-")
    try:
        clip = qb.make_clip(tmp)
        res = {k: [] for k in ("QX no file", "mpv no file", "QX paused", "mpv paused")}
        for i in range(repeats):
            env = qb.qx_env(tmp, "", f"{i}a")
            res["QX no file"].append(measure([qx], env, seconds))
            res["mpv no file"].append(measure(qb.mpv_cmd("--idle=yes", "--force-window=yes"), env, seconds))
            env = qb.qx_env(tmp, "", f"{i}b")
            res["QX paused"].append(measure([qx, clip], env, seconds, pause_key="v"))
            res["mpv paused"].append(measure(qb.mpv_cmd("--pause", clip), env, seconds))
        med = {k: qb.median(v) for k, v in res.items()}
        for k, v in med.items():
            print(f"{k:12} {v:6.2f} % of a core   (runs: {', '.join(f'{x:.2f}' for x in res[k])})")
        for state in ("no file", "paused"):
            print(f"ratio QX/mpv {state}: {qb.ratio(med['QX ' + state], med['mpv ' + state])}"
                  f"  (QX {med['QX ' + state]:.2f} %, goal <= 0.2 %)")
        return 0
    finally:
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
