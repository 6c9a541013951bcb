#!/usr/bin/env python3
"""Entries lost when the player is killed: QX started and killed with SIGKILL, RUNS times.

Usage: bench/soak/kill9.py BUILD_DIR [RUNS] [SEED] [LATEST]

One Xvfb screen and one private HOME and data folder serve every run, so the kept list
("QX.qxp") grows from run to run. Each run starts QX with a new entry on its command line, then
hands 0-4 more over to it (second starts, `QX path`) at random moments, and kills the player
with SIGKILL at a random moment 0-LATEST s (default 8) after its start. Every entry is a new name (a symbolic
link to one short clip). After the run the kept list is read: an entry added more than DELAY s
(3 s, the delayed save, plus 1 s for the add itself) before the kill must be in it, as must
every entry found there after earlier runs. The command line's entry counts as added when the
session log says the player takes input, a handed-over one when its second start has ended. Printed: entries added,
those due by then, due entries lost, entries lost in all, and earlier entries lost.
With KILL9_KEEP_LOGS=FOLDER the session log (time-stamped: the add, the save's start and its
"Written in the background") of each run that lost a due entry is kept there as runNNNN.log.
"""
import os
import random
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))
import qxbench as qb  # noqa: E402

DELAY = 4.0


def kept(data):
    """The text of the kept list (its entries are found by their unique names)."""
    path = os.path.join(data, "Velvane", "QX.qxp")
    try:
        with open(path, "rb") as f:
            raw = f.read()
    except OSError:
        return ""
    for codec in ("utf-8", "utf-16"):
        try:
            text = raw.decode(codec)
            if "entry-" in text or not raw:
                return text
        except UnicodeDecodeError:
            pass
    return raw.decode("latin-1")


def session_log(data):
    return qb.log_text(os.path.join(data, "Velvane", "QX.log"))


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    qx = qb.qx_program(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    rnd = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 11)
    latest = float(sys.argv[4]) if len(sys.argv) > 4 else 8.0
    tmp = qb.temp_folder("qx-kill9-")
    xvfb = qb.Xvfb("1280x800x24")
    try:
        clip = qb.make_clip(tmp, 160, 120, 2, name="tiny.mkv")
        links = os.path.join(tmp, "entries")
        os.makedirs(links)
        env = qb.qx_env(tmp, xvfb.display, "kill9")
        data = env["XDG_DATA_HOME"]
        added = due = due_lost = lost = earlier_lost = 0
        saved_before = set()
        n = 0
        for run in range(runs):
            names = []
            def entry():
                nonlocal n
                path = os.path.join(links, f"entry-{n:05d}.mkv")
                n += 1
                os.symlink(clip, path)
                return path
            first = entry()
            # The session log is written when it exists at the start.
            os.makedirs(os.path.join(data, "Velvane"), exist_ok=True)
            open(os.path.join(data, "Velvane", "QX.log"), "wb").close()
            t0 = time.monotonic()
            player = subprocess.Popen([qx, first], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            kill_at = t0 + rnd.uniform(0.0, latest)
            # The command line's entry counts from the moment the player takes input (its
            # session log says so); the entries handed over, from the end of their second start.
            ready = None
            def check_ready():
                nonlocal ready
                if ready is None and "=== Application is responsible" in session_log(data):
                    ready = time.monotonic()
            for _ in range(rnd.randint(0, 4)):
                at = t0 + rnd.uniform(0.5, latest)
                if at >= kill_at:
                    break
                while time.monotonic() < at:
                    check_ready()
                    time.sleep(0.02)
                path = entry()
                second = subprocess.Popen([qx, path], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                try:
                    second.wait(15)
                except subprocess.TimeoutExpired:
                    second.kill()
                    second.wait()
                names.append((path, time.monotonic()))
            while time.monotonic() < kill_at:
                check_ready()
                time.sleep(0.02)
            check_ready()
            names.insert(0, (first, ready if ready is not None else kill_at))
            killed = time.monotonic()
            player.send_signal(signal.SIGKILL)
            player.wait()
            text = kept(data)
            for path, when in names:
                added += 1
                there = os.path.basename(path) in text
                if killed - when > DELAY:
                    due += 1
                    due_lost += not there
                    if not there:
                        print(f"run {run}: {os.path.basename(path)} lost, {killed - when:.1f} s before the kill")
                        keep = os.environ.get("KILL9_KEEP_LOGS")
                        if keep:
                            # The run's session log, to see what the player did with the entry.
                            os.makedirs(keep, exist_ok=True)
                            with open(os.path.join(keep, f"run{run:04d}.log"), "w") as f:
                                f.write(session_log(data))
                lost += not there
            gone = {name for name in saved_before if name not in text}
            earlier_lost += len(gone)
            saved_before = {os.path.basename(p) for p in os.listdir(links) if os.path.basename(p) in text}
        print(f"{runs} runs, kill -9 at 0-{latest:g} s; {qb.load_average()}")
        print(f"entries added {added}; due (handed over > {DELAY:g} s before the kill) {due};"
              f" due and lost {due_lost}; lost in all {lost}; earlier entries lost {earlier_lost}")
        return 0
    finally:
        xvfb.close()
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
