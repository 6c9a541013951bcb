#!/usr/bin/env python3
"""The window's longest unanswered stretch while a remote-control server floods the player.

Usage: bench/soak/remoteflood.py BUILD_DIR [REPEATS] [SECONDS] [BASE_BUILD_DIR] [--cores=LIST]

On its own Xvfb screen with a private HOME, QX starts without a file, its remote-control client
on and pointed at a server of this script's own on 127.0.0.1, which speaks the remote-control
server's line protocol. Once the player has connected, the server sends a bound button's line
("Vol_+", a press each time, repeat count 00) 10,000 times a second for SECONDS (default 5), then
stops. `wm_ping` (see soak.py) pings the window every 20 ms from the flood's start until the
window has answered a ping sent after the flood's end. Printed per run: the longest round trip,
and the time from the flood's end until the window answered; with BASE (an older build) both
take turns and the ratio of the medians is printed.
"""
import os
import re
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))
import qxbench as qb  # noqa: E402

RATE = 10000  # lines a second
LINE = b"0000000000000003 00 Vol_+ bench\n"


def enable_remote(data, port, qx, env):
    """A first run writes the settings; the remote-control client is turned on in them."""
    log = os.path.join(data, "QX.log")
    first = subprocess.Popen([qx], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.monotonic() + 60
    while "=== Application is responsible" not in qb.log_text(log) and time.monotonic() < end:
        time.sleep(0.05)
    qb.stop(first)
    settings = os.path.join(data, "QX.xml")
    with open(settings, encoding="utf-8-sig") as f:
        text = f.read()
    text = re.sub(r'<WinLIRC Enabled="0"([^>]*) Port="\d+"', rf'<WinLIRC Enabled="1"\1 Port="{port}"', text)
    with open(settings, "w", encoding="utf-8") as f:
        f.write(text)


def flood(conn, seconds):
    """Sends RATE lines a second for `seconds`, in 10 ms batches; the flood's end (monotonic)."""
    batch = LINE * (RATE // 100)
    start = time.monotonic()
    n = 0
    while time.monotonic() - start < seconds:
        try:
            conn.sendall(batch)
        except OSError:
            break
        n += 1
        pause = start + n * 0.01 - time.monotonic()
        if pause > 0:
            time.sleep(pause)
    return time.monotonic()


def one_run(qx, ping, tmp, seconds, tag):
    xvfb = qb.Xvfb("1280x800x24")
    player = probe = None
    server = socket.socket()
    try:
        server.bind(("127.0.0.1", 0))
        server.listen(1)
        port = server.getsockname()[1]
        env = qb.qx_env(tmp, xvfb.display, tag)
        data = os.path.join(env["XDG_DATA_HOME"], "Velvane")
        os.makedirs(data, exist_ok=True)
        enable_remote(data, port, qx, env)
        player = subprocess.Popen(qb.pin([qx]), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = qb.window_of(player.pid, xvfb.display, 120)
        if not window:
            return None
        server.settimeout(30)
        conn, _ = server.accept()
        # The player only reads: what it cannot take at once waits in the socket's buffers.
        probe, rtts, t_probe = qb.start_ping(ping, window, xvfb.display)
        time.sleep(0.5)
        flood_start = time.monotonic()
        flood_end = flood(conn, seconds)
        # Until a ping sent after the flood's end has come back (at most a minute).
        deadline = time.monotonic() + 60
        end_ms = (flood_end - t_probe) * 1000
        while time.monotonic() < deadline and not any(at >= end_ms for at, _ in rtts):
            time.sleep(0.02)
        answered = next((at + rtt for at, rtt in rtts if at >= end_ms), None)
        probe.terminate()
        probe.wait()
        conn.close()
        start_ms = (flood_start - t_probe) * 1000
        during = [rtt for at, rtt in rtts if at + rtt >= start_ms]
        worst = max(during, default=0.0)
        after = (answered - end_ms) if answered is not None else float("inf")
        return worst, after, len(during)
    finally:
        server.close()
        qb.end_run(probe, player)
        xvfb.close()


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    qx = qb.qx_program(sys.argv[1])
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 5.0
    base = qb.qx_program(sys.argv[4]) if len(sys.argv) > 4 else None
    tmp = qb.temp_folder("qx-remoteflood-")
    try:
        ping = qb.wm_ping(tmp)
        sides = {"QX": qx, **({"base": base} if base else {})}
        worst = {k: [] for k in sides}
        after = {k: [] for k in sides}
        for name, r, (longest, answered, pings) in qb.turns(
                sides, repeats, lambda program, tag: one_run(program, ping, tmp, seconds, tag)):
            worst[name].append(longest)
            after[name].append(answered)
            print(f"{name} run {r}: {pings} pings during the flood, longest {longest:.0f} ms; answered"
                  f" {answered:.0f} ms after the flood's end")
        for name in sides:
            if worst[name]:
                print(f"{name}: longest round trip, median {qb.median(worst[name]):.0f} ms; answered after the"
                      f" flood, median {qb.median(after[name]):.0f} ms; over {len(worst[name])} runs")
        if base and worst["QX"] and worst["base"]:
            print(f"QX / base (longest stall): {qb.median(worst['QX']) / qb.median(worst['base']):.3f};"
                  f" (answer after the flood): {qb.median(after['QX']) / max(qb.median(after['base']), 1e-9):.3f};"
                  f" processors {qb.CORES or 'all'}; {qb.load_average()}")
        return 0
    finally:
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
