#!/usr/bin/env python3
"""The window's longest unanswered stretch with large lists and a full play history.

Usage: bench/soak/biglists.py BUILD_DIR [CASE ...]

CASE is one of (default: all, in this order):
  m3u      an M3U of 1,000,000 lines handed over, with the kept list on: the list comes in and
           the kept list "QX.qxp" is saved every few seconds while it grows
  qxp      a ".qxp" of 1,000,000 entries (title, length, media key, every tenth with a
           bookmark) handed over
  cue      a CUE sheet of 500,000 FILE lines (the clip, then files that are not there)
  history  play history on, "History.ini" just under its 32 MB limit (240,000 records): a clip
           played past the 10 s minimum, so the history is written once

On its own Xvfb screen with a private HOME and data folder, QX starts without a file; once its
window is up, `wm_ping` (see soak.py) pings it every 20 ms while a second start hands the list
over (history: while the clip plays). The list cases run until the list is in and the kept list
has been written once more after it; the history case until the history file has changed.
Printed per case: the time taken, the pings, how many passed 250 ms, the longest round trips
(ms, at seconds from the hand-over; a ping still unanswered at the end counts with its time
so far) and the player's peak resident size (VmHWM). With
BIGLISTS_KEEP_LOGS=FOLDER each case's session log is kept there as CASE.log.
"""
import os
import shutil
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))
import qxbench as qb  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = ("m3u", "qxp", "cue", "history")


def missing(i):
    return f"/nonexistent/dir{i % 1000}/file{i:07d}.mkv"


def write_list(case, folder, clip):
    """The list file of a case and the log line that ends its reading."""
    if case == "m3u":
        path = os.path.join(folder, "big.m3u")
        with open(path, "w") as f:
            f.write("#EXTM3U\n" + clip + "\n")
            f.writelines(missing(i) + "\n" for i in range(1, 1000000))
        return path, "-TPlayList.AddFromM3U"
    if case == "qxp":
        path = os.path.join(folder, "big.qxp")
        with open(path, "w", encoding="utf-16-le", newline="") as f:
            f.write("\ufeff" + clip + "\r\n>N clip\r\n>D 0\r\n>L\r\n\r\n")
            for i in range(1, 1000000):
                p = missing(i)
                block = f"{p}\r\n>N {p.rsplit('/', 1)[1]}\r\n>H {i:032x}\r\n>D {i * 1000}\r\n"
                if i % 10 == 0:
                    block += ">B 00:00:05.000 mark\r\n"
                f.write(block + "\r\n")
        return path, "-TPlayList.AddFromQXP"
    path = os.path.join(folder, "big.cue")
    with open(path, "w") as f:
        f.write(f'PERFORMER "Band"\nFILE "{clip}" WAVE\n  TRACK 01 AUDIO\n    TITLE "One"\n    INDEX 01 00:00:00\n')
        f.writelines(f'FILE "{missing(i)}" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n' for i in range(1, 500000))
    return path, "-TPlayList.AddFromCUE"


def write_history(path):
    with open(path, "w", newline="") as f:
        for i in range(240000):
            f.write(f"[{i:032x}]\r\nfName=f{i:07d}.mkv\r\nfpatch=/m/d{i % 100}/f{i:07d}.mkv\r\n"
                    f"prosm={i % 5000}\r\nEndPlay=2026-01-01T10:00:00\r\n\r\n")


def peak_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def run_case(qx, case, ping, clip, tmp):
    xvfb = qb.Xvfb("1280x800x24")
    player = probe = None
    try:
        env = qb.qx_env(tmp, xvfb.display, case)
        data = os.path.join(env["XDG_DATA_HOME"], "Velvane")
        log = os.path.join(data, "QX.log")
        os.makedirs(data, exist_ok=True)
        history = os.path.join(data, "History.ini")
        if case == "history":
            # A first run writes the settings; play history is turned on in them.
            first = subprocess.Popen([qx], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            settings = os.path.join(data, "QX.xml")
            end = time.monotonic() + 60
            while "=== Application is responsible" not in qb.log_text(log) and time.monotonic() < end:
                time.sleep(0.05)
            qb.stop(first)
            with open(settings, encoding="utf-8-sig") as f:
                text = f.read()
            text = text.replace('EnableHistory="0"', 'EnableHistory="1"').replace(
                'PlayTimeHistory="30"', 'PlayTimeHistory="10"')
            with open(settings, "w", encoding="utf-8") as f:
                f.write(text)
            write_history(history)
            assert os.path.getsize(history) < 32 * 1024 * 1024, "the history passes the limit"
            listed, done = clip, None
        else:
            listed, done = write_list(case, tmp, clip)
        open(log, "wb").close()
        player = subprocess.Popen([qx], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.monotonic() + 60
        while "=== Application is responsible" not in qb.log_text(log) and time.monotonic() < end:
            time.sleep(0.05)
        window = qb.window_of(player.pid, xvfb.display, 30)
        if not window:
            print(f"{case}: no window")
            return
        probe = subprocess.Popen([ping, str(window), "20"], env=dict(os.environ, DISPLAY=xvfb.display),
                                 stdout=subprocess.PIPE, text=True)
        rtts = []
        last = [time.monotonic()]

        def read():
            for line in probe.stdout:
                rtts.append(tuple(float(x) for x in line.split()))
                last[0] = time.monotonic()

        reader = threading.Thread(target=read, daemon=True)
        reader.start()
        before = os.stat(history).st_mtime_ns if case == "history" else 0
        t0 = time.monotonic()
        subprocess.run([qx, listed], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        saved = " Written in the background: "
        finished = False
        end = time.monotonic() + (120 if case == "history" else 600)
        while time.monotonic() < end and player.poll() is None:
            text = qb.log_text(log)
            if case == "history":
                finished = os.stat(history).st_mtime_ns != before
            elif done in text:
                finished = saved in text[text.index(done):]
            if finished:
                break
            time.sleep(0.1)
        took = time.monotonic() - t0
        # A ping still unanswered at the end is a block that has lasted at least this long.
        open_ms = (time.monotonic() - last[0]) * 1000 - 20
        peak = peak_kb(player.pid)
        probe.terminate()
        probe.wait()
        reader.join(5)
        if os.environ.get("BIGLISTS_KEEP_LOGS"):
            shutil.copy(log, os.path.join(os.environ["BIGLISTS_KEEP_LOGS"], f"{case}.log"))
        if open_ms > 250:
            rtts.append(((time.monotonic() - t0) * 1000 - open_ms, open_ms))
        trips = [r for _, r in rtts]
        worst = sorted(rtts, key=lambda r: -r[1])[:5]
        print(f"{case}: {'done' if finished else 'NOT done'} after {took:.1f} s; pings {len(trips)},"
              f" over 250 ms: {sum(r > 250 for r in trips)}; longest (ms, at s):"
              f" {', '.join(f'{r:.0f} at {at / 1000:.1f}' for at, r in worst)}; VmHWM {peak // 1024} MB;"
              f" {qb.load_average()}", flush=True)
    finally:
        qb.end_run(probe, player)
        xvfb.close()


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    qx = qb.qx_program(sys.argv[1])
    cases = sys.argv[2:] or list(CASES)
    tmp = qb.temp_folder("qx-biglists-")
    try:
        ping = os.path.join(tmp, "wm_ping")
        subprocess.run(["cc", "-O2", "-o", ping, os.path.join(HERE, "wm_ping.c"), "-lX11"], check=True)
        clip = qb.make_clip(tmp, 160, 120, 16, name="tiny.mkv")
        for case in cases:
            run_case(qx, case, ping, clip, tmp)
        return 0
    finally:
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
