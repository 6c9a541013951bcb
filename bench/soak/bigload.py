#!/usr/bin/env python3
"""The window's longest unanswered stretch while a large list loads.

Usage: bench/soak/bigload.py BUILD_DIR [LINES | silent:N]

On its own Xvfb screen with a private HOME and data folder, QX starts without a file; once it
takes input, an M3U of LINES (default 1,000,000) lines (a short clip first, then names of
files that are not there) is handed over to it by a second start, as a file manager's "open
with" does. `wm_ping` (see soak.py) pings the main window from the hand-over until the session
log says the last entry is in. Printed: the load time, the pings and the longest round trips
with their moments (seconds from the hand-over).
With silent:N the list is N streams from a 127.0.0.1 server that never answers, then the clip:
the pings run until the clip plays (each stream is given up after 15 s).
"""
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))
import qxbench as qb  # noqa: E402
from soak import silent_server  # noqa: E402



def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    qx = qb.qx_program(sys.argv[1])
    arg = sys.argv[2] if len(sys.argv) > 2 else "1000000"
    silent = int(arg.split(":")[1]) if arg.startswith("silent:") else 0
    lines = silent + 1 if silent else int(arg)
    tmp = qb.temp_folder("qx-bigload-")
    xvfb = qb.Xvfb("1280x800x24")
    player = probe = None
    try:
        ping = qb.wm_ping(tmp)
        clip = qb.make_clip(tmp, 160, 120, 2, name="tiny.mkv")
        big = os.path.join(tmp, "big.m3u")
        with open(big, "w") as f:
            if silent:
                srv, port = silent_server()
                f.write("#EXTM3U\n" + "".join(f"http://127.0.0.1:{port}/silent{i}.mkv\n" for i in range(silent))
                        + clip + "\n")
            else:
                f.write("#EXTM3U\n" + clip + "\n")
                for i in range(1, lines):
                    f.write(f"/nonexistent/dir{i % 1000}/file{i:07d}.mkv\n")
        env = qb.qx_env(tmp, xvfb.display, "big")
        log = qb.session_log(env)
        player = subprocess.Popen([qx, "IgnorePlaylist"], env=env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        end = time.monotonic() + 60
        while "=== Application is responsible" not in qb.log_text(log) and time.monotonic() < end:
            time.sleep(0.05)
        window = qb.window_of(player.pid, xvfb.display, 30)
        if not window:
            print("no window")
            return 1
        probe = subprocess.Popen([ping, str(window), "20"], env=dict(os.environ, DISPLAY=xvfb.display),
                                 stdout=subprocess.PIPE, text=True)
        rtts = []
        reader = threading.Thread(target=lambda: rtts.extend(
            tuple(float(x) for x in line.split()) for line in probe.stdout), daemon=True)
        reader.start()
        t0 = time.monotonic()
        subprocess.run([qx, big], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        done = f"+TPlayer.PlayFile({clip})" if silent else f"{lines} of {lines} item(s) added"
        end = time.monotonic() + 600
        while done not in qb.log_text(log) and time.monotonic() < end and player.poll() is None:
            time.sleep(0.1)
        loaded = time.monotonic() - t0
        probe.terminate()
        probe.wait()
        reader.join(5)
        what = f"{silent} silent streams then a clip" if silent else f"{lines} lines"
        print(f"{what} handed over; {'done' if done in qb.log_text(log) else 'NOT done'} after"
              f" {loaded:.1f} s; {qb.load_average()}")
        if rtts:
            # The probe's clock starts with it, just before the hand-over.
            worst = sorted(rtts, key=lambda r: -r[1])[:5]
            trips = [r for _, r in rtts]
            print(f"pings {len(rtts)}, median {qb.median(trips):.1f} ms, over 250 ms: {sum(r > 250 for r in trips)};"
                  f" longest (ms, at s): {', '.join(f'{r:.0f} at {at / 1000:.1f}' for at, r in worst)}")
        return 0
    finally:
        qb.end_run(probe, player)
        xvfb.close()
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
