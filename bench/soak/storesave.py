#!/usr/bin/env python3
"""The window's longest unanswered stretch while a large settings store is saved, on one core.

Usage: bench/soak/storesave.py BUILD_DIR [REPEATS] [MEGABYTES] [BASE_BUILD_DIR] [--case=NAMES]

On its own Xvfb screen with a private HOME, QX starts without a file, pinned with its X server
to one processor (`taskset -c 0`, or --cores=LIST). The cases (--case=start,pending,unlock, the
default all three):
- start: a valid settings store of MEGABYTES (default 60) MB; the start saves its shared keys
  into it on a worker, which takes seconds;
- pending: another program holds the store's lock while the player starts, beside a file of
  400,000 changes an ended program kept for the next start; the lock goes once the window
  shows and the player's own changes wait for it, and the player's retry reads that file and
  applies it;
- unlock: the store of MEGABYTES MB with its lock held by another program while the player
  starts; the lock goes as above, and the player's retry saves the store.
From the window's appearance until the save is done (the store's file replaced; in the pending
case the kept file applied and removed), `wm_ping` (see soak.py) pings the window every 20 ms
while the window is resized every 100 ms (each resize repaints the skin's scaled pictures).
Printed per run: when the save ended and the longest round trip (and when it began); with BASE (an older build) both
take turns and the ratio of the medians is printed per case.
"""
import json
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))
import qxbench as qb  # noqa: E402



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


def write_kept_changes(path, count):
    """The file of `count` changes a program that ended kept for the next start (no program holds it)."""
    filler = "y" * 20
    changes = [{"op": "put", "key": f"Software\\Velvane\\Kept\\K{(i // 10) % 4000:04d}", "name": f"V{i % 10}",
                "type": "sz", "data": f"{filler}{i}"} for i in range(count)]
    with open(path, "w") as f:
        json.dump({"format": "qx-registry-pending-1", "written": "1", "changes": changes}, f)  # 45 MB


# Holds a lock file as a running program of ours does (made exclusively, flock, naming the
# process): Qt's lock file takes it for held and not stale. Lets go when its input closes.
HOLDER = r"""
import fcntl, os, socket, sys
path = sys.argv[1]
fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_EXCL, 0o644)
fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
name = os.path.basename(os.readlink('/proc/self/exe'))
os.write(fd, ('%d\n%s\n%s\n' % (os.getpid(), name, socket.gethostname())).encode())
print('held', flush=True)
sys.stdin.read()
os.unlink(path)
"""


def hold_lock(path):
    holder = subprocess.Popen([sys.executable, "-c", HOLDER, path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              text=True)
    if holder.stdout.readline().strip() != "held":
        raise SystemExit(f"could not hold {path}")
    return holder


def one_run(qx, ping, tmp, megabytes, case, tag):
    xvfb = qb.Xvfb("1280x800x24")
    player = probe = holder = None
    try:
        env = qb.qx_env(tmp, xvfb.display, tag)
        store = os.path.join(env["XDG_CONFIG_HOME"], "Velvane", "HKCU.json")
        write_store(store, 1 if case == "pending" else megabytes)
        kept = store + ".pending-999999"
        if case == "pending":
            write_kept_changes(kept, 400000)
        if case != "start":
            holder = hold_lock(store + ".lock")
        before = os.stat(store).st_ino

        def saved():
            if case == "pending":
                return not os.path.exists(kept)
            try:
                return os.stat(store).st_ino != before
            except FileNotFoundError:
                return False

        player = subprocess.Popen(qb.pin([qx]), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        t0 = time.monotonic()
        window = qb.window_of(player.pid, xvfb.display, 120)
        if not window:
            return None
        shown = time.monotonic() - t0
        xenv = dict(os.environ, DISPLAY=xvfb.display)
        probe = subprocess.Popen(qb.pin([ping, str(window), "20"]), env=xenv, stdout=subprocess.PIPE, text=True)
        rtts = []
        reader = threading.Thread(target=lambda: rtts.extend(
            tuple(float(x) for x in line.split()) for line in probe.stdout), daemon=True)
        reader.start()
        end = time.monotonic() + 300
        released = 0.0
        n = 0
        while time.monotonic() < end and player.poll() is None and not saved():
            # The lock goes once the player's own changes wait for it (kept beside the store):
            # its retry makes the save.
            if holder and os.path.exists(f"{store}.pending-{player.pid}"):
                holder.stdin.close()
                holder.wait()
                holder = None
                released = time.monotonic() - t0
            size = ("640", "400") if n % 2 else ("700", "440")
            subprocess.run(["xdotool", "windowsize", str(window), *size], env=xenv, capture_output=True)
            n += 1
            time.sleep(0.1)
        took = time.monotonic() - t0
        # A ping sent while the window was held is answered once it is free: two more answers
        # (at most 60 s) so that the last stall is counted whole.
        answered = len(rtts)
        end = time.monotonic() + 60
        while len(rtts) < answered + 2 and time.monotonic() < end and probe.poll() is None:
            time.sleep(0.05)
        probe.terminate()
        probe.wait()
        reader.join(5)
        at, worst = max(rtts, key=lambda x: x[1], default=(0.0, 0.0))
        after = max((r for a, r in rtts if (a + r) / 1000 + shown >= released), default=0.0)
        return took, worst, at / 1000 + shown, after, released, len(rtts)
    finally:
        if holder and holder.poll() is None:
            holder.kill()
        qb.end_run(probe, player)
        xvfb.close()


def main():
    cases = ["start", "pending", "unlock"]
    for a in list(sys.argv[1:]):
        if a.startswith("--case="):
            cases = a.split("=", 1)[1].split(",")
            sys.argv.remove(a)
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
        ping = qb.wm_ping(tmp)
        sides = {"QX": qx, **({"base": base} if base else {})}
        for case in cases:
            worst = {k: [] for k in sides}
            for r in range(repeats):
                for name, program in sides.items():
                    res = one_run(program, ping, tmp, megabytes, case, f"{case}-{name}{r}")
                    if res is None:
                        print(f"{case}: {name} run {r}: no window")
                        continue
                    took, longest, at, after, released, pings = res
                    worst[name].append(longest)
                    print(f"{case}: {name} run {r}: lock let go {released:.1f} s, saved {took:.1f} s after the start;"
                          f" {pings} pings, longest {longest:.0f} ms (sent at {at:.1f} s), since the lock went"
                          f" {after:.0f} ms", flush=True)
            for name, values in worst.items():
                if values:
                    print(f"{case}: {name}: longest round trip, median {qb.median(values):.0f} ms over {len(values)} runs")
            if base and worst["QX"] and worst["base"]:
                print(f"{case}: QX / base (longest stall): {qb.median(worst['QX']) / qb.median(worst['base']):.3f};"
                      f" processors {qb.CORES}; {qb.load_average()}", flush=True)
        return 0
    finally:
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
