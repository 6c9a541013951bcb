#!/usr/bin/env python3
"""CPU to play 720p: the player against mpv, in one run.

Usage: bench/process/playback.py BUILD_DIR [REPEATS] [SECONDS]

Each program plays the same 1280x720 H.264 + AAC clip (as long as SECONDS plus 10 s) on its own
Xvfb screen (QX with a fresh data folder, audio output off; `mpv --vo=x11 --ao=null`), twice:
  - 1:1: the window as large as the picture or larger (a 1920x1080 screen, both programs'
    default window sizes);
  - scaled: the screen is 1024x600; QX fits its window to it and scales the picture into a
    910x512 area, and mpv is given a window of that size (left alone it would not scale).
The CPU time (user + system) of the whole process tree over SECONDS (default 20), starting 3 s
after the start, is read from /proc. Prints the medians in CPU seconds and the ratios QX / mpv
(goal: at most 1.0 both).
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qxbench as qb  # noqa: E402


# Without a window manager mpv keeps its window at the picture's size even where the screen is
# smaller, and the X server merely clips it; so in the scaled run mpv is given the window QX's
# picture area has on that screen (910x512 with the default skin), and both scale the same pixels.
MPV_WINDOW = {"1:1": [], "scaled": ["--geometry=910x512"]}


def measure(cmd, env, seconds, screen):
    x = qb.Xvfb(screen)
    try:
        proc = subprocess.Popen(cmd, env=dict(env, DISPLAY=x.display), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            time.sleep(3)
            c0 = qb.tree_cpu_seconds(proc.pid)
            time.sleep(seconds)
            return qb.tree_cpu_seconds(proc.pid) - c0
        finally:
            qb.stop(proc)
    finally:
        x.close()


def main():
    args = qb.arguments(__doc__, 20, float)
    if args is None:
        return 2
    qx, repeats, seconds = args
    tmp = qb.temp_folder("qx-playback-bench-")
    try:
        clip = qb.make_clip(tmp, seconds=int(seconds) + 10)
        modes = {"1:1": "1920x1080x24", "scaled": "1024x600x24"}
        res = {(p, m): [] for p in ("QX", "mpv") for m in modes}
        for i in range(repeats):
            for mode, screen in modes.items():
                env = qb.qx_env(tmp, "", f"{i}{mode[0]}")
                res[("QX", mode)].append(measure([qx, clip], env, seconds, screen))
                res[("mpv", mode)].append(measure(qb.mpv_cmd(*MPV_WINDOW[mode], clip), env, seconds, screen))
        med = {k: qb.median(v) for k, v in res.items()}
        for mode in modes:
            print(f"{mode:7} QX {med[('QX', mode)]:6.2f} s  mpv {med[('mpv', mode)]:6.2f} s  CPU over {seconds:.0f} s"
                  f"  ratio QX/mpv {qb.ratio(med[('QX', mode)], med[('mpv', mode)])}")
        return 0
    finally:
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
