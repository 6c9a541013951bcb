#!/usr/bin/env python3
"""Whole-process start-up of the player against the mpv program, in one run.

Usage: bench/mainwindow/run.py BUILD_DIR [REPEATS]

Makes a 20 s 1280x720 H.264 + AAC "testsrc" clip with ffmpeg and, on a fresh Xvfb screen for
every start, runs first_frame_probe (built with -DQX_BUILD_BENCH=ON) on
  - QX: `bin/QX clip` with a fresh data folder, first-start answers taken from the defaults,
    audio output off;
  - mpv: `mpv --no-config --vo=x11 --ao=null --keep-open=yes clip` (its software output: left
    to choose, mpv first spends about half a second probing OpenGL outputs under Xvfb).
It reports, per side, the median time from the process start until the first frame is on the
screen, and the median resident memory after 3 s of playing (both programs then idle on a
still picture or keep playing the same clip), and prints the ratios QX / mpv (below 1.0: QX is
cheaper).
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))
import qxbench as qb  # noqa: E402


def probe(build, cmd, env):
    out = qb.timed_run(["xvfb-run", "-a", "-s", "-screen 0 1280x800x24",
                        os.path.join(build, "bench", "first_frame_probe"), "3"] + cmd,
                       env=env, timeout=120, capture=True)
    m = re.search(r"first_frame_ms=(-?\d+) idle_rss_kb=(-?\d+)", out.stdout)
    if not m or int(m.group(1)) < 0:
        raise RuntimeError("no first frame: " + " ".join(cmd) + "\n" + out.stdout + out.stderr[-2000:])
    return int(m.group(1)), int(m.group(2))


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = os.path.abspath(sys.argv[1])
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    qx = os.path.join(build, "bin", "QX")
    for path in (qx, os.path.join(build, "bench", "first_frame_probe")):
        if not os.path.exists(path):
            print(f"missing {path}: build QX and (with -DQX_BUILD_BENCH=ON) first_frame_probe")
            return 1
    tmp = qb.temp_folder("qx-mainwindow-bench-")
    try:
        clip = qb.make_clip(tmp, 1280, 720, 20, name="clip.mkv")
        results = {"QX": [], "mpv": []}
        for i in range(repeats):
            data = os.path.join(tmp, f"xdg{i}")
            runtime = os.path.join(tmp, f"run{i}")
            os.makedirs(runtime, mode=0o700)
            env = dict(os.environ, XDG_DATA_HOME=data, XDG_RUNTIME_DIR=runtime,
                       QX_FIRST_START="default", QX_DIALOGS="auto",
                       QX_RENDERER_OPTIONS="ao=null", QT_QPA_PLATFORM="xcb")
            env.pop("QX_PROGRAM_DIR", None)
            results["QX"].append(probe(build, [qx, clip], env))
            results["mpv"].append(probe(build, qb.mpv_cmd(clip), env))
        med = {k: (qb.median(t for t, _ in v), qb.median(r for _, r in v))
               for k, v in results.items()}
        print(f"{'':6} {'first frame ms':>15} {'idle RSS kB':>12}")
        for k in ("QX", "mpv"):
            print(f"{k:6} {med[k][0]:15.0f} {med[k][1]:12.0f}")
        print(f"ratio QX/mpv: first frame {med['QX'][0] / med['mpv'][0]:.2f}, "
              f"idle memory {med['QX'][1] / med['mpv'][1]:.2f}")
        return 0
    finally:
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
