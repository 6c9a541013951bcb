#!/usr/bin/env python3
"""The window's longest wait after each colour and picture key while a clip plays.

Usage: bench/mainwindow/colourkeys.py BUILD_DIR [REPEATS] [BASE_BUILD_DIR] [--cores=LIST]

On its own Xvfb screen with a private HOME, QX plays a 1280x720 clip (25 frames a second). Each
key of the colour commands (Shift/Ctrl/Alt with numeric + or -, numeric * to reset) and of the
picture commands (aspect presets, zoom, next aspect preset, window scales) is pressed in turn,
3 s apart, while `wm_ping` (see bench/soak/soak.py) pings the main window every 20 ms; the
longest round trip of the pings sent from the key until 1.2 s after it is the key's wait.
Printed per key: the median over REPEATS (default 3) of QX and of BASE (an older build, taking
turns with QX in each repeat), and their ratio.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))
import qxbench as qb  # noqa: E402

# (xdotool key, what it does); the colour keys change the colour from the one before.
KEYS = [
    ("shift+KP_Add", "brightness +"),
    ("shift+KP_Subtract", "brightness -"),
    ("ctrl+KP_Add", "contrast +"),
    ("ctrl+KP_Subtract", "contrast -"),
    ("alt+KP_Add", "saturation +"),
    ("alt+KP_Subtract", "saturation -"),
    ("shift+KP_Add", "brightness + (before the reset)"),
    ("KP_Multiply", "colour reset"),
    ("shift+1", "aspect 16:9"),
    ("shift+2", "aspect 4:3"),
    ("shift+3", "fit width"),
    ("shift+4", "fit height"),
    ("shift+7", "free stretch"),
    ("shift+grave", "aspect original"),
    ("equal", "zoom in"),
    ("minus", "zoom out"),
    ("KP_Decimal", "next aspect preset"),
    ("alt+2", "window 100 %"),
]
AFTER_S = 1.2
GAP_S = 3.0


def one_run(qx, ping, clip, tmp, tag):
    xvfb = qb.Xvfb("1920x1080x24")
    player = probe = None
    try:
        env = qb.qx_env(tmp, xvfb.display, tag)
        player = subprocess.Popen(qb.pin([qx, clip]), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = qb.window_of(player.pid, xvfb.display, 120)
        if not window:
            return None
        time.sleep(3)  # the clip's first frames and the start's own work
        probe, rtts, t_probe = qb.start_ping(ping, window, xvfb.display)
        time.sleep(0.5)
        marks = []
        for name, _ in KEYS:
            marks.append((time.monotonic() - t_probe) * 1000)
            qb.key(xvfb.display, window, name)
            time.sleep(GAP_S)
        # Until a ping sent after the last key's span has come back (at most 30 s).
        end_ms = marks[-1] + AFTER_S * 1000
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not any(at >= end_ms for at, _ in rtts):
            time.sleep(0.02)
        probe.terminate()
        probe.wait()
        waits = []
        for mark in marks:
            # Pings that were under way in the span (one sent just before the key counts too).
            span = [rtt for at, rtt in rtts if at + rtt >= mark and at <= mark + AFTER_S * 1000]
            waits.append(max(span, default=0.0))
        return waits
    finally:
        qb.end_run(probe, player)
        xvfb.close()


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if not args:
        print(__doc__)
        return 2
    qx = qb.qx_program(args[0])
    repeats = int(args[1]) if len(args) > 1 else 3
    base = qb.qx_program(args[2]) if len(args) > 2 else None
    tmp = qb.temp_folder("qx-colourkeys-")
    try:
        ping = qb.wm_ping(tmp)
        clip = qb.make_clip(tmp, seconds=60 + int(len(KEYS) * GAP_S))
        sides = {"QX": qx, **({"base": base} if base else {})}
        waits = {k: [] for k in sides}
        for name, r, res in qb.turns(sides, repeats, lambda program, tag: one_run(program, ping, clip, tmp, tag)):
            waits[name].append(res)
            print(f"{name} run {r}: longest wait {max(res):.0f} ms")
        print(f"{'key':<34}{'QX ms':>10}" + (f"{'base ms':>10}{'QX/base':>10}" if base else ""))
        for i, (_, what) in enumerate(KEYS):
            now = qb.median([w[i] for w in waits["QX"]]) if waits["QX"] else float("nan")
            line = f"{what:<34}{now:>10.0f}"
            if base and waits["base"]:
                before = qb.median([w[i] for w in waits["base"]])
                line += f"{before:>10.0f}{qb.ratio(now, before):>10}"
            print(line)
        print(f"processors {qb.CORES or 'all'}; {qb.load_average()}")
        return 0
    finally:
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
