#!/usr/bin/env python3
"""Second start of the player handing its file to the running copy.

Usage: bench/handoff/handoff.py BUILD_DIR [REPEATS] [BASE_BUILD_DIR]

Two measurements, each with a first player running without a file on an Xvfb screen (private
HOME and data folder, audio off):
  - shown: from the spawn of a second start `QX clip` until the running copy shows the clip's
    picture on the screen (`bench/first_frame_probe --outlive`, which watches the screen from
    outside; a fresh screen and first player for each repeat). This is what the user waits for
    (goal: at most 250 ms). VLC is timed the same way: a first `cvlc --one-instance` without a
    file, then `cvlc --one-instance clip`, which hands the clip to the first over D-Bus (a
    session bus of its own per repeat) and ends;
  - process: from the spawn to the end of the second process (it hands the clip over and
    ends), against `bench/bare_qt_app` (a Qt program that makes its application object and
    ends) and, where built, `bench/bare_core_app` (one that loads QtCore and ends: the floor of
    the player's launcher).
Built with -DQX_BUILD_BENCH=ON. Prints the medians in ms and the ratio QX / bare Qt.
BASE_BUILD_DIR (or QX_BENCH_BASE) names an older build of the player ("base"): its "shown" runs
take turns with the player's, repeat by repeat, and the medians of both and their ratio per
repeat are printed.
"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))
import qxbench as qb  # noqa: E402


def hand_over(qx, probe, clip, env, settle=None):
    """On a fresh screen with a first player idle, a second start `QX clip`: ms from its spawn
    until the screen shows the clip's picture, and the spawn's time (ms since 1970). `settle`,
    where given, is called after the picture showed, before the first player ends."""
    x = qb.Xvfb("1280x800x24")
    try:
        env = dict(env, DISPLAY=x.display)
        first = subprocess.Popen(qb.pin([qx]), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            if not qb.window_of(first.pid, x.display):
                raise SystemExit("the first player showed no window")
            time.sleep(3)
            out = subprocess.run(qb.pin([probe, "--outlive", "0", qx, clip]), env=env, capture_output=True,
                                 text=True, timeout=60).stdout
            m = re.search(r"first_frame_ms=(-?\d+).*spawn_epoch_ms=(\d+)", out)
            if not m or int(m.group(1)) < 0:
                raise SystemExit("the running copy never showed the handed-over clip: " + out)
            if settle:
                settle()
            return float(m.group(1)), int(m.group(2))
        finally:
            qb.stop(first)
    finally:
        x.close()


def vlc_shown_ms(probe, clip, tmp, tag):
    """ms from a second `cvlc --one-instance clip` until the first VLC, running without a file
    on a fresh screen, shows the clip's picture. Each run has its own D-Bus session bus, which
    VLC's --one-instance needs to find the running copy."""
    env = qb.vlc_env(tmp, tag)
    bus = os.path.join(env["XDG_RUNTIME_DIR"], "bus")
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus
    daemon = subprocess.Popen(qb.pin(qb.as_bench_user(["dbus-daemon", "--session", "--nofork",
                                                       "--address=" + env["DBUS_SESSION_BUS_ADDRESS"]])),
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    x = qb.Xvfb("1280x800x24")
    try:
        env["DISPLAY"] = x.display
        while not os.path.exists(bus):
            time.sleep(0.01)
        first = subprocess.Popen(qb.pin(qb.vlc_cmd("--one-instance")), env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        try:
            # VLC shows no window without a file: wait for its name on the bus instead.
            ask = ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                   "org.freedesktop.DBus.NameHasOwner", "string:org.mpris.MediaPlayer2.vlc"]
            end = time.monotonic() + 15
            while "true" not in subprocess.run(qb.as_bench_user(ask), env=env, capture_output=True, text=True).stdout:
                if time.monotonic() > end:
                    raise SystemExit("the first VLC never took its D-Bus name")
                time.sleep(0.05)
            time.sleep(3)
            out = subprocess.run(qb.pin([probe, "--outlive", "0", *qb.vlc_cmd("--one-instance", clip)]), env=env,
                                 capture_output=True, text=True, timeout=60).stdout
            m = re.search(r"first_frame_ms=(-?\d+)", out)
            if not m or int(m.group(1)) < 0:
                raise SystemExit("the running VLC never showed the handed-over clip: " + out)
            return float(m.group(1))
        finally:
            qb.stop(first)
    finally:
        x.close()
        qb.stop(daemon)


def shown_ms(qx, probe, clip, env):
    """ms from a second start `QX clip` until the screen shows the clip's picture."""
    return hand_over(qx, probe, clip, env)[0]


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = os.path.abspath(sys.argv[1])
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    qx = qb.qx_program(build)
    base = qb.qx_program(sys.argv[3]) if len(sys.argv) > 3 else qb.base_program()
    bare = os.path.join(build, "bench", "bare_qt_app")
    core = os.path.join(build, "bench", "bare_core_app")
    if not os.path.exists(bare):
        print(f"missing {bare}: build with -DQX_BUILD_BENCH=ON")
        return 1
    probe = os.path.join(build, "bench", "first_frame_probe")
    if not os.path.exists(probe):
        print(f"missing {probe}: build with -DQX_BUILD_BENCH=ON")
        return 1
    tmp = qb.temp_folder("qx-handoff-bench-")
    try:
        clip = qb.make_clip(tmp, 640, 480, 5)
        shown, shown_base, shown_vlc = [], [], []
        for i in range(repeats):
            shown.append(shown_ms(qx, probe, clip, qb.qx_env(tmp, "", f"s{i}")))
            if base:
                shown_base.append(shown_ms(base, probe, clip, qb.qx_env(tmp, "", f"b{i}")))
            if qb.have_vlc():
                shown_vlc.append(vlc_shown_ms(probe, clip, tmp, f"v{i}"))
        print(f"{qb.load_average()}")
        print(f"{'second start to picture':24} {qb.median(shown):7.1f} ms   (min {min(shown):.1f},"
              f" max {max(shown):.1f}; goal <= 250 ms)")
        if base:
            print(f"{'the same, base':24} {qb.median(shown_base):7.1f} ms   (min {min(shown_base):.1f},"
                  f" max {max(shown_base):.1f})")
            print(f"ratio QX/base: {qb.pair_ratio(shown, shown_base)}"
                  f" (median of the {repeats} pairs)")
        if shown_vlc:
            print(f"{'the same, VLC':24} {qb.median(shown_vlc):7.1f} ms   (min {min(shown_vlc):.1f},"
                  f" max {max(shown_vlc):.1f}); ratio QX/VLC {qb.pair_ratio(shown, shown_vlc)}")
        print(qb.load_average())
        qb.emit("Second start until the running copy shows the picture", "ms",
                {"QX": shown, **({"base": shown_base} if base else {}), **({"VLC": shown_vlc} if shown_vlc else {})})
    finally:
        qb.remove(tmp)
    tmp = qb.temp_folder("qx-handoff-bench-")
    x = qb.Xvfb()
    try:
        clip = qb.make_clip(tmp, 640, 480, 5)
        env = qb.qx_env(tmp, x.display, "a")
        first = subprocess.Popen(qb.pin([qx]), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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
            print(f"{k:24} {v:7.1f} ms   (min {min(res[k]):.1f}, max {max(res[k]):.1f})")
        print(f"ratio QX/bare Qt: {qb.ratio(med['QX second start'], med['bare Qt program'])}"
              f"  (QX {med['QX second start']:.1f} ms, goal <= 20 ms); {qb.load_average()}")
        return 0
    finally:
        x.close()
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
