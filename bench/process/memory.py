#!/usr/bin/env python3
"""Memory of the player while playing 720p, against mpv, in one run.

Usage: bench/process/memory.py BUILD_DIR [REPEATS] [SECONDS]

Each program plays the same 20 s 1280x720 H.264 + AAC clip on its own Xvfb screen (QX with a
fresh data folder and audio output off; `mpv --vo=x11 --ao=null`). The resident size of the
whole process tree is sampled every 100 ms for SECONDS (default 8) from the start:
  - peak: the highest sample (and the kernel's high-water mark, VmHWM, summed over the tree);
  - steady: the median of the samples after the first 3 s.
Prints the medians over the runs in MB and the ratios QX / mpv (the goal is at most 130 MB
steady, mpv being about 119 MB on the machine of the report). With QX_BENCH_BASE set to a second
build folder, its player ("base") runs in turn with them, so a change is measured before and
after in one run.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qxbench as qb  # noqa: E402


def measure(cmd, env, seconds):
    x = qb.Xvfb()
    try:
        proc = subprocess.Popen(cmd, env=dict(env, DISPLAY=x.display), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            start = time.monotonic()
            samples, hwm = [], 0
            while time.monotonic() - start < seconds and proc.poll() is None:
                samples.append((time.monotonic() - start, qb.tree_rss_kb(proc.pid)))
                hwm = max(hwm, qb.tree_peak_rss_kb(proc.pid))
                time.sleep(0.1)
            steady = qb.median([kb for t, kb in samples if t >= 3] or [0])
            return max(kb for _, kb in samples) / 1024, hwm / 1024, steady / 1024
        finally:
            qb.stop(proc)
    finally:
        x.close()


def main():
    args = qb.arguments(__doc__, 8, float)
    if args is None:
        return 2
    qx, repeats, seconds = args
    tmp = qb.temp_folder("qx-memory-bench-")
    try:
        clip = qb.make_clip(tmp)
        base = qb.base_program()
        res = {"QX": [], **({"base": []} if base else {}), "mpv": []}
        for i in range(repeats):
            env = qb.qx_env(tmp, "", str(i))
            res["QX"].append(measure([qx, clip], env, seconds))
            if base:
                res["base"].append(measure([base, clip], qb.qx_env(tmp, "", f"base{i}"), seconds))
            res["mpv"].append(measure(qb.mpv_cmd(clip), env, seconds))
        med = {k: [qb.median(r[j] for r in v) for j in range(3)] for k, v in res.items()}
        print(f"{'':4} {'peak MB':>8} {'VmHWM MB':>9} {'steady MB':>10}")
        for k in res:
            print(f"{k:4} {med[k][0]:8.1f} {med[k][1]:9.1f} {med[k][2]:10.1f}")
        for k in [k for k in res if k != "mpv"]:
            print(f"ratio {k}/mpv: peak {qb.ratio(med[k][0], med['mpv'][0])}, "
                  f"VmHWM {qb.ratio(med[k][1], med['mpv'][1])}, "
                  f"steady {qb.ratio(med[k][2], med['mpv'][2])}  (goal: steady <= 130 MB)")
        print(qb.load_average())
        return 0
    finally:
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
