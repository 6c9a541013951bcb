#!/usr/bin/python3
"""The window's longest unanswered stretch while MPRIS OpenUri hands it a URI of many megabytes.

Usage: /usr/bin/python3 bench/soak/mpris_openuri.py BUILD_DIR [REPEATS] [MEGABYTES] [BASE_BUILD_DIR]

On its own Xvfb screen and private session bus, with a private HOME and its session log on, QX
starts without a file. Once its window shows, `wm_ping` (see soak.py) pings it every 20 ms while
OpenUri is called with a "file://" URI of MEGABYTES (default 10) MB. Printed per run: how long
the call took to be answered, the longest round trip from the call until 0.5 s after its answer,
and the session log's size; with BASE (an older build) both take turns and the ratio of the
medians is printed.
"""
import os
import subprocess
import sys
import threading
import time

import dbus

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))
import qxbench as qb  # noqa: E402



def one_run(qx, ping, tmp, megabytes, tag):
    xvfb = qb.Xvfb("1280x800x24")
    bus = player = probe = None
    try:
        bus, address = qb.session_bus()
        env = qb.qx_env(tmp, xvfb.display, tag)
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        log = qb.session_log(env)
        player = subprocess.Popen(qb.pin([qx]), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = qb.window_of(player.pid, xvfb.display, 120)
        if not window:
            return None
        session = dbus.bus.BusConnection(address)
        qb.wait_until(lambda: session.name_has_owner("org.mpris.MediaPlayer2.qx"), 60)
        proxy = session.get_object("org.mpris.MediaPlayer2.qx", "/org/mpris/MediaPlayer2")
        uri = "file:///" + "a" * (megabytes << 20) + ".mp4"
        xenv = dict(os.environ, DISPLAY=xvfb.display)
        probe = subprocess.Popen(qb.pin([ping, str(window), "20"]), env=xenv, stdout=subprocess.PIPE, text=True)
        rtts = []
        reader = threading.Thread(target=lambda: rtts.extend(
            tuple(float(x) for x in line.split()) for line in probe.stdout), daemon=True)
        reader.start()
        time.sleep(0.5)
        t0 = time.monotonic()
        proxy.OpenUri(uri, dbus_interface="org.mpris.MediaPlayer2.Player", timeout=300)
        answered = time.monotonic() - t0
        time.sleep(0.5)
        probe.terminate()
        probe.wait()
        reader.join(5)
        worst = max((r for _, r in rtts), default=0.0)
        return answered, worst, len(rtts), os.path.getsize(log)
    finally:
        qb.end_run(probe, player, bus)
        xvfb.close()


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    qx = qb.qx_program(sys.argv[1])
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    megabytes = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    base = qb.qx_program(sys.argv[4]) if len(sys.argv) > 4 else None
    tmp = qb.temp_folder("qx-openuri-")
    try:
        ping = qb.wm_ping(tmp)
        sides = {"QX": qx, **({"base": base} if base else {})}
        worst = {k: [] for k in sides}
        for name, r, (answered, longest, pings, logged) in qb.turns(
                sides, repeats, lambda program, tag: one_run(program, ping, tmp, megabytes, tag)):
            worst[name].append(longest)
            print(f"{name} run {r}: answered in {answered * 1000:.0f} ms; {pings} pings, longest {longest:.0f} ms;"
                  f" log {logged / 1e6:.1f} MB")
        for name, values in worst.items():
            if values:
                print(f"{name}: longest round trip, median {qb.median(values):.0f} ms over {len(values)} runs")
        if base and worst["QX"] and worst["base"]:
            print(f"QX / base (longest stall): {qb.median(worst['QX']) / qb.median(worst['base']):.4f};"
                  f" {qb.load_average()}")
        return 0
    finally:
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
