#!/usr/bin/env python3
"""A long soak of the player with a probe on its window: the longest stretch it left unanswered.

Usage: bench/soak/soak.py BUILD_DIR [MINUTES] [SEED]

On its own Xvfb screen, with a private HOME and data folder, QX plays a list of short clips made
by ffmpeg, broken files (random bytes, a cut-off clip) and streams from a 127.0.0.1 server that
answers nothing or only its headers. For MINUTES (default 30) a driver does, at random moments
0.2-3 s apart: open a file (a second start handing it over), next, previous, seek forward and
back, pause, stop. Meanwhile `wm_ping` (bench/soak/wm_ping.c, compiled here with cc) sends the
main window _NET_WM_PING messages, one at a time 20 ms apart; Qt answers them from its GUI
thread, so the longest round trip is the longest stretch the window did not answer. Printed:
the number of pings, the longest round trips with the driver's last step before each, and how
many exceeded 100 and 250 ms. The goal is under 250 ms.
"""
import os
import random
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))
import qxbench as qb  # noqa: E402



def silent_server():
    """A 127.0.0.1 server: /silent* never answers, /headers* sends headers and then nothing.
    Connections are held open until the end."""
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", 0))
    srv.listen(64)
    held = []

    def serve():
        while True:
            try:
                conn, _ = srv.accept()
            except OSError:
                return
            held.append(conn)
            try:
                conn.settimeout(2)
                request = conn.recv(4096)
            except OSError:
                continue
            if b"/headers" in request:
                try:
                    conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: video/x-matroska\r\n"
                                 b"Content-Length: 100000000\r\n\r\n")
                except OSError:
                    pass

    threading.Thread(target=serve, daemon=True).start()
    return srv, srv.getsockname()[1]


def make_media(tmp, port):
    files = []
    for i in range(6):
        files.append(qb.make_clip(tmp, 320, 240, 4 + i, name=f"clip{i}.mkv", rate=25))
    broken = os.path.join(tmp, "noise.mkv")
    with open(broken, "wb") as f:
        f.write(random.Random(1).randbytes(200000))
    cut = os.path.join(tmp, "cut.mkv")
    with open(files[-1], "rb") as src, open(cut, "wb") as dst:
        data = src.read()
        dst.write(data[: len(data) // 3])
    files += [broken, cut]
    streams = [f"http://127.0.0.1:{port}/silent{i}.mkv" for i in range(2)]
    streams += [f"http://127.0.0.1:{port}/headers{i}.mkv" for i in range(2)]
    return files, streams


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    qx = qb.qx_program(sys.argv[1])
    minutes = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0
    rnd = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 43)
    tmp = qb.temp_folder("qx-soak-")
    xvfb = qb.Xvfb("1280x800x24")
    srv, port = silent_server()
    player = probe = None
    try:
        ping = qb.wm_ping(tmp)
        files, streams = make_media(tmp, port)
        everything = files + streams
        playlist = os.path.join(tmp, "soak.m3u")
        with open(playlist, "w") as f:
            f.write("#EXTM3U\n" + "\n".join(files[:4] + streams[:1] + files[4:] + streams[1:]) + "\n")
        env = qb.qx_env(tmp, xvfb.display, "soak")
        # The session log is written when it exists at the start: it shows what was played.
        log = qb.session_log(env)
        player = subprocess.Popen([qx, playlist], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = qb.window_of(player.pid, xvfb.display, 30)
        if not window:
            print("no window")
            return 1
        time.sleep(2)
        # The main window: the largest visible one of the process.
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(player.pid)],
                             env=dict(os.environ, DISPLAY=xvfb.display), capture_output=True, text=True).stdout.split()
        window = int(out[0]) if out else window
        probe = subprocess.Popen([ping, str(window), "20"], env=dict(os.environ, DISPLAY=xvfb.display),
                                 stdout=subprocess.PIPE, text=True)
        rtts = []  # (ms since the probe started, round trip ms)
        reader = threading.Thread(target=lambda: rtts.extend(
            (float(a), float(b)) for a, b in (line.split() for line in probe.stdout)), daemon=True)
        reader.start()
        steps = []  # (ms since the probe started, what)
        t0 = time.monotonic()
        xenv = dict(os.environ, DISPLAY=xvfb.display)
        keys = {"next": "Next", "previous": "Prior", "seek forward": "Right", "seek back": "Left",
                "pause": "space", "stop": "v"}
        end = t0 + minutes * 60
        while time.monotonic() < end and player.poll() is None:
            what = rnd.choice(["open", "open", "next", "next", "previous", "seek forward", "seek back", "pause", "stop"])
            at = (time.monotonic() - t0) * 1000
            if what == "open":
                target = rnd.choice(everything)
                steps.append((at, "open " + os.path.basename(target)))
                subprocess.Popen([qx, target], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            else:
                steps.append((at, what))
                subprocess.run(["xdotool", "key", "--window", str(window), keys[what]], env=xenv, capture_output=True)
            time.sleep(rnd.uniform(0.2, 3.0))
        crashed = player.poll()
        probe.terminate()
        probe.wait()
        reader.join(5)
        if not rtts:
            print("the window never answered a ping")
            return 1
        text = qb.log_text(log)
        played = text.count("+TPlayer.PlayFile(")
        worst = sorted(rtts, key=lambda r: -r[1])[:8]
        print(f"soak of {minutes:g} min, {len(steps)} steps, {len(rtts)} pings; {qb.load_average()}")
        print(f"files opened by the player: {played}")
        print(f"player {'ended with ' + str(crashed) if crashed is not None else 'still running'}")
        print(f"round trip: median {qb.median([r for _, r in rtts]):.1f} ms, longest {worst[0][1]:.0f} ms;"
              f" over 100 ms: {sum(r > 100 for _, r in rtts)}, over 250 ms: {sum(r > 250 for _, r in rtts)}")
        for at, rtt in worst:
            before = [s for s in steps if s[0] <= at + rtt]
            last = before[-1] if before else (0, "start")
            print(f"  {rtt:7.0f} ms at {at / 1000:7.1f} s, last step {last[1]} at {last[0] / 1000:.1f} s")
        return 0
    finally:
        qb.end_run(probe, player)
        srv.close()
        xvfb.close()
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
