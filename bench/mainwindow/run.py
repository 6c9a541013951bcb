#!/usr/bin/env python3
"""Whole-process start-up of the player against mpv and VLC, in one run.

Usage: bench/mainwindow/run.py BUILD_DIR [REPEATS] [BASE_BUILD_DIR]

Makes a 20 s 1280x720 H.264 + AAC "testsrc" clip with ffmpeg and, on a fresh Xvfb screen for
every start, runs first_frame_probe (built with -DQX_BUILD_BENCH=ON) on
  - QX: `bin/QX clip` with a private HOME and data folder, first-start answers taken from the
    defaults, audio output off;
  - mpv: `mpv --no-config --vo=x11 --ao=null --keep-open=yes clip` (its software output: left
    to choose, mpv first spends about half a second probing OpenGL outputs under Xvfb);
  - VLC: `cvlc --vout=xcb_x11 --aout=adummy clip` (as the bench user when run as root);
  - floor: `bench/mpv_floor clip` (built with the bench), a bare program that links the system's
    libmpv and shows the first frame with libmpv's X11 output: what any player on libmpv pays.
Each program starts twice per repeat with the same HOME: the first start (nothing of its own
on the disk yet) and the second (settings written by the first). The programs run in turn
within each repeat. It reports, per side, the median time from the process start until the
first frame is on the screen, and the median resident memory after 3 s of playing, and prints
the ratios QX / peer, medians of the per-repeat ratios (below 1.0: QX is cheaper). With
BASE_BUILD_DIR an older build of the player ("base", its program folder under bin/) starts in turn
with them too, so a change is measured before and after in one run.
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))
import qxbench as qb  # noqa: E402


def probe(build, cmd, env):
    x = qb.Xvfb("1280x800x24")
    try:
        out = qb.timed_run(qb.pin([os.path.join(build, "bench", "first_frame_probe"), "3"] + cmd),
                           env=dict(env, DISPLAY=x.display, QT_QPA_PLATFORM="xcb"), timeout=120, capture=True)
    finally:
        x.close()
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
    players = {"QX": qx}
    if len(sys.argv) > 3:
        players["base"] = qb.qx_program(sys.argv[3])
    for path in (qx, os.path.join(build, "bench", "first_frame_probe")):
        if not os.path.exists(path):
            print(f"missing {path}: build QX and (with -DQX_BUILD_BENCH=ON) first_frame_probe")
            return 1
    tmp = qb.temp_folder("qx-mainwindow-bench-")
    try:
        clip = qb.make_clip(tmp, 1280, 720, 20, name="clip.mkv")
        floor = os.path.join(build, "bench", "mpv_floor")
        peers = ["mpv"] + (["VLC"] if qb.have_vlc() else []) + (["floor"] if os.path.exists(floor) else [])
        starts = ("first", "second")
        results = {(p, s): [] for p in list(players) + peers for s in starts}
        for i in range(repeats):
            runs = {name: ([program, clip], qb.qx_env(tmp, "", f"{name}{i}")) for name, program in players.items()}
            runs["mpv"] = (qb.mpv_cmd(clip), qb.qx_env(tmp, "", f"m{i}"))
            if "VLC" in peers:
                runs["VLC"] = (qb.vlc_cmd(clip), qb.vlc_env(tmp, f"v{i}"))
            if "floor" in peers:
                runs["floor"] = ([floor, clip], qb.qx_env(tmp, "", f"f{i}"))
            for p, (cmd, env) in runs.items():
                for s in starts:
                    results[(p, s)].append(probe(build, cmd, env))
        print(f"medians of {repeats}; {qb.load_average()}")
        print(f"{'':6} {'start':7} {'first frame ms':>15} {'idle RSS kB':>12}")
        for s in starts:
            for p in list(players) + peers:
                v = results[(p, s)]
                print(f"{p:6} {s:7} {qb.median(t for t, _ in v):15.0f} {qb.median(r for _, r in v):12.0f}")
        for s, name in ((s, name) for s in starts for name in players):
            q = results[(name, s)]
            for p in peers + (["base"] if name == "QX" and "base" in players else []):
                v = results[(p, s)]
                print(f"{s} start, ratio {name}/{p}: first frame {qb.pair_ratio([t for t, _ in q], [t for t, _ in v])},"
                      f" idle memory {qb.pair_ratio([r for _, r in q], [r for _, r in v])}")
        print(qb.load_average())
        sides = list(players) + peers
        for s in starts:
            qb.emit(f"First frame, {s} start (spawn to picture shown)", "ms",
                    {p: [t for t, _ in results[(p, s)]] for p in sides})
        qb.emit("Resident size 3 s after the first frame, first start", "MB",
                {p: [r / 1024 for _, r in results[(p, "first")]] for p in sides})
        return 0
    finally:
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
