#!/usr/bin/env python3
"""How soon a handed-over clip plays while the player's open hangs in a read that never returns.

Usage: bench/soak/stuckread.py BUILD_DIR [REPEATS]

Each repeat runs two cases in turn, each in a fresh player on its own Xvfb screen:
- "stuck": QX started on "stuck.mkv" with build/tests/stubs/libBlockingRead.so preloaded (every
  blocking read of that name hangs for good, as /proc/kmsg or a dead network mount does); once
  the engine's read hangs and the player takes input, a second start hands a clip over;
- "playing": QX started on an ordinary film, playing; then the same hand-over.
BLOCKING_READ_LIB names the preloaded library instead (to time a build that has none, such as
the unchanged program). Timed: from the second start's spawn until the engine (asked over its IPC socket every 20 ms)
plays the clip, its time past 0.1 s. A run that does not get there within 30 s counts as
"never" (the player before a fresh engine took over a stuck one). Printed: medians and the
ratio stuck / playing, the median of the per-repeat ratios.
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))
import qxbench as qb  # noqa: E402

LIMIT = 30.0


def ask(path, name):
    try:
        with socket.socket(socket.AF_UNIX) as s:
            s.settimeout(1.0)
            s.connect(path)
            return qb.mpv_ask(s, ["get_property", name]).get("data")
    except (OSError, ValueError):
        return None


def one(qx, build, tmp, tag, film, clip, stuck):
    xvfb = qb.Xvfb("1280x800x24")
    player = None
    try:
        env = qb.qx_env(tmp, xvfb.display, tag)
        sock = os.path.join(tmp, f"mpv-{tag}.sock")
        env["QX_RENDERER_OPTIONS"] = "ao=null input-ipc-server=" + sock
        log = qb.session_log(env)
        first = dict(env)
        mark = os.path.join(tmp, f"held-{tag}")
        if stuck:
            first["LD_PRELOAD"] = os.environ.get("BLOCKING_READ_LIB") or os.path.join(
                os.path.abspath(build), "tests", "stubs", "libBlockingRead.so")
            first["BLOCKING_READ_MARK"] = mark
        player = subprocess.Popen([qx, film], env=first, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ready = (lambda: os.path.exists(mark)) if stuck else (lambda: (ask(sock, "time-pos") or 0) > 0.1)
        if not qb.wait_until(lambda: ready() and "=== Application is responsible" in qb.log_text(log), 60):
            return None
        t0 = time.monotonic()
        second = subprocess.Popen([qx, clip], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        played = qb.wait_until(lambda: ask(sock, "filename") == os.path.basename(clip) and (ask(sock, "time-pos") or 0) > 0.1, LIMIT)
        took = time.monotonic() - t0
        second.wait(15)
        return took if played else float("inf")
    finally:
        if player:
            qb.stop(player)
        xvfb.close()


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = sys.argv[1]
    qx = qb.qx_program(build)
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    tmp = qb.temp_folder("qx-stuckread-")
    try:
        film = qb.make_clip(tmp, 320, 240, 30, name="film.mkv")
        stuck_film = os.path.join(tmp, "stuck.mkv")
        shutil.copy(film, stuck_film)
        clip = qb.make_clip(tmp, 320, 240, 30, name="good.mkv")
        rows = {"stuck": [], "playing": []}
        for r in range(repeats):
            rows["stuck"].append(one(qx, build, tmp, f"s{r}", stuck_film, clip, True))
            rows["playing"].append(one(qx, build, tmp, f"p{r}", film, clip, False))
        show = lambda v: "never" if v == float("inf") else ("failed" if v is None else f"{v:.2f} s")
        for name, values in rows.items():
            done = [v for v in values if v is not None]
            print(f"{name:8} hand-over to playing: median {show(qb.median(done)) if done else 'n/a'} "
                  f"({', '.join(show(v) for v in values)})")
        pairs = [a / b for a, b in zip(rows["stuck"], rows["playing"]) if a is not None and b and a != float("inf")]
        print(f"ratio stuck / playing: {qb.median(pairs):.2f}" if pairs else "ratio stuck / playing: n/a")
        print(qb.load_average())
    finally:
        qb.remove(tmp)
    return 0


if __name__ == "__main__":
    sys.exit(main())
