#!/usr/bin/python3
"""The window's longest wait while the sound output, the engine or a share stops answering.

Usage: /usr/bin/python3 bench/soak/enginefaults.py BUILD_DIR [REPEATS] [BASE_BUILD_DIR] [--case=a,b]

Each run is a fresh player on its own Xvfb screen, session bus and private HOME; `wm_ping` (see
soak.py) pings its main window every 20 ms from the fault on. The cases:
- "pulse": the player plays a film through a sound server of the script's own (PulseAudio, null
  sink); the server is stopped (SIGSTOP) while the film plays;
- "fifo": the sound output is a file that is a FIFO nobody reads (`ao=pcm`), so the output's
  open never returns once the film starts;
- "slowclose": the film and the three files after it in the list are on a share whose every
  close takes 3 s in one call (the X tests' `libBlockingRead.so` preloaded, `BLOCKING_READ_LIB`
  names another); PageDown moves to the next file every 3 s;
- "pausedseek": as "pulse", but the film is paused (Space) before the server is stopped; then
  Right (a seek), Ctrl+Right (a frame step) and F12 (a screenshot) are pressed 1 s apart, twice.
- "storm": keys and wheel steps (XTEST, one xdotool running a script) and MPRIS calls (Position,
  Metadata, Seek, Rate; sent without waiting for their answers) every 5-10 ms for STORM_S (60 s),
  with a second start handing another file over every 3-5 s; the player shares its cores (--cores,
  else its first two processors) with two busy loops. Printed: the longest round trip, the
  longest and the median time until a second start ended, and how many ran as copies of their
  own (still running after 10 s: killed).
In "pulse" and "fifo", 1 s after the fault a second start hands a clip over, 3 s after it MPRIS
is asked for the playback status, 5 s after it Up is pressed; the run watches 12 s. Then the
player is sent SIGTERM. Printed per run: the longest round trip (a ping still unanswered at
the end counts with its time so far), the hand-off's time until the second start ended, the
MPRIS read's answer time, the time from SIGTERM to the player's end (20 s: killed). With BASE
(an older build) both take turns; the ratio of the medians of the longest waits is printed.
"""
import os
import signal
import subprocess
import sys
import threading
import time

import dbus
import dbus.lowlevel

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))
import qxbench as qb  # noqa: E402

WATCH_S = 12.0
CASES = ["pulse", "fifo", "slowclose", "pausedseek", "storm"]
STORM_S = 60.0
SLOW_CLOSE_NAME = "slowclose"  # files whose name starts so take 3 s to close (libBlockingRead.so)


def take_cases():
    for a in list(sys.argv[1:]):
        if a.startswith("--case="):
            sys.argv.remove(a)
            return a.split("=", 1)[1].split(",")
    return CASES


class Pulse:
    """A PulseAudio server with one null sink, its socket in `folder`."""

    def __init__(self, folder):
        os.makedirs(folder, mode=0o700, exist_ok=True)
        self.socket = os.path.join(folder, "native")
        env = dict(os.environ, XDG_RUNTIME_DIR=folder, HOME=folder)
        self.proc = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm", "-n", "--use-pid-file=no",
             "--load=module-native-protocol-unix socket=" + self.socket, "--load=module-null-sink sink_name=bench"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.address = "unix:" + self.socket
        end = time.monotonic() + 10
        while time.monotonic() < end:
            if subprocess.run(["pactl", "info"], env=dict(os.environ, PULSE_SERVER=self.address),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
                return
            time.sleep(0.05)
        raise SystemExit("the sound server did not start")

    def close(self):
        self.proc.send_signal(signal.SIGCONT)
        self.proc.terminate()
        self.proc.wait()


def timed_call(fn, limit):
    """Runs `fn` on a thread; its time in seconds, or None when it had not ended within `limit`."""
    done = []
    t0 = time.monotonic()
    worker = threading.Thread(target=lambda: (fn(), done.append(time.monotonic() - t0)), daemon=True)
    worker.start()
    worker.join(limit)
    return done[0] if done else None


def end_watch(probe, rtts, t_probe, player):
    """Ends the ping and then the player (SIGTERM); (the longest round trip, a ping still
    unanswered at the end counting with its time so far; the time from SIGTERM to the player's
    end, None when it was killed after 20 s)."""
    ended_ms = (time.monotonic() - t_probe) * 1000
    probe.terminate()
    probe.wait()
    last = max((at + rtt for at, rtt in rtts), default=0.0)
    longest = max([rtt for _, rtt in rtts] + [ended_ms - last])
    t_term = time.monotonic()
    player.send_signal(signal.SIGTERM)
    try:
        player.wait(20)
        return longest, time.monotonic() - t_term
    except subprocess.TimeoutExpired:
        player.kill()
        player.wait()
        return longest, None


def one_run(case, qx, build, ping, media, tmp, tag):
    xvfb = qb.Xvfb("1280x800x24")
    bus = player = probe = pulse = None
    try:
        bus, address = qb.session_bus()
        env = qb.qx_env(tmp, xvfb.display, tag)
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        log = qb.session_log(env)
        first = dict(env)
        args = [media["film"]]
        if case in ("pulse", "pausedseek"):
            pulse = Pulse(os.path.join(tmp, f"pulse-{tag}"))
            env["PULSE_SERVER"] = first["PULSE_SERVER"] = pulse.address
            first["QX_RENDERER_OPTIONS"] = "ao=pulse"
        elif case == "fifo":
            fifo = os.path.join(tmp, f"sound-{tag}.pcm")
            os.mkfifo(fifo)
            first["QX_RENDERER_OPTIONS"] = "ao=pcm ao-pcm-file=" + fifo
        else:
            first["LD_PRELOAD"] = os.environ.get("BLOCKING_READ_LIB") or os.path.join(
                os.path.abspath(build), "tests", "stubs", "libBlockingRead.so")
            args = media["share"]
        player = subprocess.Popen(qb.pin([qx, *args]), env=first, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = qb.window_of(player.pid, xvfb.display, 120)
        if not window or not qb.wait_until(lambda: "=== Application is responsible" in qb.log_text(log), 60):
            return None
        session = dbus.bus.BusConnection(address)
        qb.wait_until(lambda: session.name_has_owner("org.mpris.MediaPlayer2.qx"), 30)
        if case in ("pulse", "pausedseek"):
            time.sleep(3)  # the film plays through the server for a while
            if case == "pausedseek":
                qb.key(xvfb.display, window, "space")
                time.sleep(1)
            pulse.proc.send_signal(signal.SIGSTOP)
        else:
            time.sleep(1)
        probe, rtts, t_probe = qb.start_ping(ping, window, xvfb.display)
        handoff = mpris = None
        if case == "pausedseek":
            for k in ["Right", "ctrl+Right", "F12"] * 2:
                time.sleep(1)
                qb.key(xvfb.display, window, k)
            time.sleep(2)
        elif case == "slowclose":
            for _ in range(len(media["share"]) - 1):
                qb.key(xvfb.display, window, "Page_Down")
                time.sleep(3)
            time.sleep(WATCH_S - 3 * (len(media["share"]) - 1))
        else:
            time.sleep(1)

            def hand_over():
                second = subprocess.Popen([qx, media["clip"]], env=env, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL)
                try:
                    second.wait(20)
                except subprocess.TimeoutExpired:
                    second.kill()
                    second.wait()

            handoff = timed_call(hand_over, 21)

            def read_status():
                proxy = session.get_object("org.mpris.MediaPlayer2.qx", "/org/mpris/MediaPlayer2", introspect=False)
                try:
                    proxy.Get("org.mpris.MediaPlayer2.Player", "PlaybackStatus",
                              dbus_interface="org.freedesktop.DBus.Properties", timeout=20)
                except dbus.DBusException:
                    time.sleep(30)  # unanswered: counts as not answered within the limit

            left = 3 - (time.monotonic() - t_probe)
            if left > 0:
                time.sleep(left)
            mpris = timed_call(read_status, 21)
            left = 5 - (time.monotonic() - t_probe)
            if left > 0:
                time.sleep(left)
            qb.key(xvfb.display, window, "Up")
            left = WATCH_S - (time.monotonic() - t_probe)
            if left > 0:
                time.sleep(left)
        longest, term = end_watch(probe, rtts, t_probe, player)
        return longest, handoff, mpris, term
    finally:
        if pulse:
            pulse.close()
        qb.end_run(probe, player, bus)
        xvfb.close()


def mpris_storm(address, stop):
    """MPRIS calls 5-10 ms apart until `stop` is set, none waited for."""
    session = dbus.bus.BusConnection(address)
    calls = [("org.freedesktop.DBus.Properties", "Get", "ss", ("org.mpris.MediaPlayer2.Player", "Position")),
             ("org.freedesktop.DBus.Properties", "Get", "ss", ("org.mpris.MediaPlayer2.Player", "Metadata")),
             ("org.mpris.MediaPlayer2.Player", "Seek", "x", (1000000,)),
             ("org.freedesktop.DBus.Properties", "Set", "ssv", ("org.mpris.MediaPlayer2.Player", "Rate", 1.25)),
             ("org.mpris.MediaPlayer2.Player", "Seek", "x", (-1000000,)),
             ("org.freedesktop.DBus.Properties", "Set", "ssv", ("org.mpris.MediaPlayer2.Player", "Rate", 1.0))]
    i = 0
    while not stop.is_set():
        interface, method, signature, args = calls[i % len(calls)]
        message = dbus.lowlevel.MethodCallMessage("org.mpris.MediaPlayer2.qx", "/org/mpris/MediaPlayer2",
                                                  interface, method)
        message.append(signature=signature, *args)
        session.send_message(message)
        i += 1
        time.sleep(0.005 + (i % 6) / 1000)
    session.close()


def storm_run(qx, ping, media, tmp, tag):
    """One run of the storm case: (longest round trip, hand-off times, copies of their own, SIGTERM
    to end), or None when the player did not come up."""
    xvfb = qb.Xvfb("1280x800x24")
    bus = player = probe = xdo = None
    burners = []
    stop = threading.Event()
    try:
        bus, address = qb.session_bus()
        env = qb.qx_env(tmp, xvfb.display, tag)
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        env["QX_RENDERER_OPTIONS"] = "ao=null loop-file=inf"
        log = qb.session_log(env)
        cores = qb.CORES or ",".join(str(c) for c in sorted(os.sched_getaffinity(0))[:2])
        burners = [subprocess.Popen(["taskset", "-c", cores, "sh", "-c", "while :; do :; done"]) for _ in range(2)]
        player = subprocess.Popen(["taskset", "-c", cores, qx, media["film"]], env=env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        window = qb.window_of(player.pid, xvfb.display, 120)
        if not window or not qb.wait_until(lambda: "=== Application is responsible" in qb.log_text(log), 60):
            return None
        session = dbus.bus.BusConnection(address)
        qb.wait_until(lambda: session.name_has_owner("org.mpris.MediaPlayer2.qx"), 30)
        xenv = dict(os.environ, DISPLAY=xvfb.display)
        subprocess.run(["xdotool", "windowactivate", "--sync", str(window)], env=xenv, capture_output=True)
        subprocess.run(["xdotool", "mousemove", "--window", str(window), "200", "150"], env=xenv, capture_output=True)
        script = os.path.join(tmp, f"storm-{tag}.xdo")
        steps = ["key Right", "click 4", "key Left", "click 5", "key Up", "key Down"]
        with open(script, "w") as out:
            t, i = 0.0, 0
            while t < STORM_S:
                gap = 0.005 + (i * 7 % 6) / 1000
                out.write(f"{steps[i % len(steps)]}\nsleep {gap:.3f}\n")
                t, i = t + gap, i + 1
        probe, rtts, t_probe = qb.start_ping(ping, window, xvfb.display)
        xdo = subprocess.Popen(["xdotool", script], env=xenv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        threading.Thread(target=mpris_storm, args=(address, stop), daemon=True).start()
        handoffs, copies, n = [], 0, 0
        while time.monotonic() - t_probe < STORM_S:
            time.sleep(3 + (n % 3))
            n += 1
            t0 = time.monotonic()
            second = subprocess.Popen([qx, media["clip"] if n % 2 else media["film"], "/ADD"], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                second.wait(10)
                handoffs.append(time.monotonic() - t0)
            except subprocess.TimeoutExpired:
                copies += 1
                second.kill()
                second.wait()
                handoffs.append(10.0)
        stop.set()
        longest, term = end_watch(probe, rtts, t_probe, player)
        return longest, handoffs, copies, term
    finally:
        stop.set()
        if xdo:
            qb.stop(xdo)
        for b in burners:
            qb.stop(b)
        qb.end_run(probe, player, bus)
        xvfb.close()


def storm_case(sides, repeats, qx_ping, media, tmp, base):
    """Runs the storm case on each side; prints each run and the ratios of the medians."""
    show = lambda v: "none" if v is None else f"{v * 1000:.0f} ms"
    worst = {k: [] for k in sides}
    slowest = {k: [] for k in sides}
    for name, r, (longest, handoffs, copies, term) in qb.turns(
            sides, repeats, lambda program, tag: storm_run(program, qx_ping, media, tmp, f"storm{tag}")):
        worst[name].append(longest)
        slowest[name].append(max(handoffs, default=0.0) * 1000)
        print(f"storm {name} run {r}: longest wait {longest:.0f} ms; hand-offs {len(handoffs)}, longest"
              f" {show(max(handoffs, default=None))}, median {show(qb.median(handoffs) if handoffs else None)};"
              f" copies of their own {copies}; SIGTERM to end {show(term)}")
    for name in sides:
        if worst[name]:
            print(f"storm {name}: longest wait, median {qb.median(worst[name]):.0f} ms; longest hand-off, median"
                  f" {qb.median(slowest[name]):.0f} ms over {len(worst[name])} runs")
    if base and worst["QX"] and worst["base"]:
        print(f"storm QX / base (longest wait): {qb.ratio(qb.median(worst['QX']), qb.median(worst['base']))}")
        print(f"storm QX / base (longest hand-off): {qb.ratio(qb.median(slowest['QX']), qb.median(slowest['base']))}")


def main():
    cases = take_cases()
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = sys.argv[1]
    qx = qb.qx_program(build)
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    base = qb.qx_program(sys.argv[3]) if len(sys.argv) > 3 else None
    tmp = qb.temp_folder("qx-enginefaults-")
    try:
        ping = qb.wm_ping(tmp)
        media = {"film": qb.make_clip(tmp, 640, 360, 60, name="film.mkv"),
                 "clip": qb.make_clip(tmp, 320, 240, 20, name="clip.mkv")}
        media["share"] = []
        for i in range(4):
            path = os.path.join(tmp, f"{SLOW_CLOSE_NAME}{i}.mkv")
            os.link(media["film"], path)
            media["share"].append(path)
        sides = {"QX": qx, **({"base": base} if base else {})}
        show = lambda v: "none" if v is None else f"{v * 1000:.0f} ms"
        for case in cases:
            if case == "storm":
                storm_case(sides, repeats, ping, media, tmp, base)
                continue
            worst = {k: [] for k in sides}
            for name, r, (longest, handoff, mpris, term) in qb.turns(
                    sides, repeats, lambda program, tag: one_run(case, program, build, ping, media, tmp, f"{case}{tag}")):
                worst[name].append(longest)
                print(f"{case} {name} run {r}: longest wait {longest:.0f} ms; hand-off {show(handoff)};"
                      f" MPRIS read {show(mpris)}; SIGTERM to end {show(term)}")
            for name, values in worst.items():
                if values:
                    print(f"{case} {name}: longest wait, median {qb.median(values):.0f} ms over {len(values)} runs")
            if base and worst["QX"] and worst["base"]:
                print(f"{case} QX / base (longest wait): {qb.ratio(qb.median(worst['QX']), qb.median(worst['base']))}")
        print(qb.load_average())
        return 0
    finally:
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
