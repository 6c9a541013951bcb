#!/usr/bin/env python3
"""The window's longest unanswered stretch while a large settings store is saved, on one core.

Usage: bench/soak/storesave.py BUILD_DIR [REPEATS] [MEGABYTES] [BASE_BUILD_DIR]

On its own Xvfb screen with a private HOME, QX starts without a file, pinned with its X server
to one processor (`taskset -c 0`, or --cores=LIST), over a valid settings store of MEGABYTES
(default 60) MB: the start saves its shared keys into that store on a worker, which takes
seconds. From the window's appearance until the store's file is replaced, `wm_ping` (see
soak.py) pings the window every 20 ms while the window is resized every 100 ms (each resize
repaints the skin's scaled pictures). Printed per run: the save's length and the longest round
trip; with BASE (an older build) both take turns and the ratio of the medians is printed.
"""
import json
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))
import qxbench as qb  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def write_store(path, megabytes):
    """A valid store of about `megabytes` MB: many keys of ten string values each."""
    os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
    keys = []
    size, i = 0, 0
    filler = "x" * 60
    while size < megabytes << 20:
        values = [{"name": f"V{j}", "type": "sz", "data": f"{filler}{i}.{j}"} for j in range(10)]
        keys.append({"path": f"Software\\Velvane\\Bulk\\K{i:07d}", "values": values})
        size += int(len(json.dumps(keys[-1], indent=4)) * 1.26)  # nested two levels deeper in the file
        i += 1
    with open(path, "w") as f:
        json.dump({"format": "qx-registry-1", "keys": keys}, f, indent=4)


def one_run(qx, ping, tmp, megabytes, tag):
    xvfb = qb.Xvfb("1280x800x24")
    player = probe = None
    try:
        env = qb.qx_env(tmp, xvfb.display, tag)
        store = os.path.join(env["XDG_CONFIG_HOME"], "Velvane", "HKCU.json")
        write_store(store, megabytes)
        before = os.stat(store).st_ino
        player = subprocess.Popen(qb.pin([qx]), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        t0 = time.monotonic()
        window = qb.window_of(player.pid, xvfb.display, 120)
        if not window:
            return None
        xenv = dict(os.environ, DISPLAY=xvfb.display)
        probe = subprocess.Popen(qb.pin([ping, str(window), "20"]), env=xenv, stdout=subprocess.PIPE, text=True)
        rtts = []
        reader = threading.Thread(target=lambda: rtts.extend(
            tuple(float(x) for x in line.split()) for line in probe.stdout), daemon=True)
        reader.start()
        end = time.monotonic() + 300
        n = 0
        while time.monotonic() < end and player.poll() is None:
            try:
                if os.stat(store).st_ino != before:
                    break
            except FileNotFoundError:
                pass
            size = ("640", "400") if n % 2 else ("700", "440")
            subprocess.run(["xdotool", "windowsize", str(window), *size], env=xenv, capture_output=True)
            n += 1
            time.sleep(0.1)
        saved = time.monotonic() - t0
        time.sleep(0.5)
        probe.terminate()
        probe.wait()
        reader.join(5)
        worst = max((r for _, r in rtts), default=0.0)
        return saved, worst, len(rtts)
    finally:
        qb.end_run(probe, player)
        xvfb.close()


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    if not qb.CORES:
        qb.CORES = "0"
    qx = qb.qx_program(sys.argv[1])
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    megabytes = int(sys.argv[3]) if len(sys.argv) > 3 else 60
    base = qb.qx_program(sys.argv[4]) if len(sys.argv) > 4 else None
    tmp = qb.temp_folder("qx-storesave-")
    try:
        ping = os.path.join(tmp, "wm_ping")
        subprocess.run(["cc", "-O2", "-o", ping, os.path.join(HERE, "wm_ping.c"), "-lX11"], check=True)
        sides = {"QX": qx, **({"base": base} if base else {})}
        worst = {k: [] for k in sides}
        for r in range(repeats):
            for name, program in sides.items():
                res = one_run(program, ping, tmp, megabytes, f"{name}{r}")
                if res is None:
                    print(f"{name} run {r}: no window")
                    continue
                saved, longest, pings = res
                worst[name].append(longest)
                print(f"{name} run {r}: store saved {saved:.1f} s after the start; {pings} pings, longest"
                      f" {longest:.0f} ms")
        for name, values in worst.items():
            if values:
                print(f"{name}: longest round trip, median {qb.median(values):.0f} ms over {len(values)} runs")
        if base and worst["QX"] and worst["base"]:
            print(f"QX / base (longest stall): {qb.median(worst['QX']) / qb.median(worst['base']):.3f};"
                  f" processors {qb.CORES}; {qb.load_average()}")
        return 0
    finally:
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
