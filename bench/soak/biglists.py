#!/usr/bin/env python3
"""The window's longest unanswered stretch with large lists and a full play history.

Usage: bench/soak/biglists.py BUILD_DIR [CASE ...]

CASE is one of (default: the first four, in this order):
  m3u      an M3U of 1,000,000 lines handed over, with the kept list on: the list comes in and
           the kept list "QX.qxp" is saved every few seconds while it grows
  qxp      a ".qxp" of 1,000,000 entries (title, length, media key, every tenth with a
           bookmark) handed over
  cue      a CUE sheet of 500,000 FILE lines (the clip, then files that are not there)
  history  play history on, "History.ini" just under its 32 MB limit (240,000 records): a clip
           played past the 10 s minimum, so the history is written once

The advanced playlist's work over a kept list of 1,000,000 entries (each its own start of the player
over that list; with QX_BENCH_BASE, an older build takes turns with BUILD and the ratio of the longest
stalls is printed):
  missing  the start's check of the entries' files: from the list's reading to "Missing files
           checked"
  remove   the first half selected (the list's search by number, then Shift and a click on the first
           row) and removed with Delete, until the kept list is written after it (at most 120 s)
  sortpath "Sort by full path" from the Sort menu, until the kept list is written after it
  sorttitle "Sort by title" likewise
  save     "Save to file..." into the home folder (the file dialog's default name), until the file
           is there
  search   18 characters typed into the search box 30 ms apart (no title holds them), until the
           window has answered every ping within 50 ms for a second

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

CASES = ("m3u", "qxp", "cue", "history")
UI_CASES = ("missing", "remove", "sortpath", "sorttitle", "save", "search")
BIG = 1000000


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


def write_kept(path):
    with open(path, "w", encoding="utf-16-le", newline="") as f:
        f.write("\ufeff")
        for i in range(BIG):
            k = i * 7919 % BIG  # not in order: the sorts have work to do
            p = f"/nonexistent/qx-big/d{k % 1000}/e{k:07d}.mkv"
            f.write(f"{p}\r\n>N e{k:07d}.mkv\r\n>D 0\r\n\r\n")


class Pinger:
    """wm_ping on a window, its round trips collected as (ms since start, rtt)."""

    def __init__(self, ping, window, display):
        self.rtts = []
        self.last = time.monotonic()
        self.t0 = time.monotonic()
        self.proc = subprocess.Popen([ping, str(window), "20"], env=dict(os.environ, DISPLAY=display),
                                     stdout=subprocess.PIPE, text=True)
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        for line in self.proc.stdout:
            self.rtts.append((time.monotonic(), float(line.split()[1])))
            self.last = time.monotonic()

    def longest_since(self, since):
        """The longest round trip sent after `since` (a ping still unanswered counts its time so far)."""
        trips = [r for at, r in self.rtts if at - r / 1000 >= since - 0.05]
        open_ms = (time.monotonic() - self.last) * 1000 - 20
        return max(trips + [open_ms]), sum(r > 250 for r in trips) + (open_ms > 250)

    def stop(self):
        self.proc.terminate()
        self.proc.wait()
        self.reader.join(5)


def xdo(display, *args):
    subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display), capture_output=True)


def visible_windows(display, pid):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=dict(os.environ, DISPLAY=display),
                         capture_output=True, text=True).stdout.split()
    return len(out)


def geometry(display, window):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)], env=dict(os.environ, DISPLAY=display),
                         capture_output=True, text=True).stdout
    g = dict(line.split("=") for line in out.split())
    return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])


def wait_until(test, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if test():
            return True
        time.sleep(0.05)
    return test()


def menu_item(display, pid, adv, right, up):
    """The item `up` places above the last one of the menu `right` places right of the first."""
    x, y, _, _ = geometry(display, adv)
    before = visible_windows(display, pid)
    xdo(display, "mousemove", str(x + 22), str(y + 10), "click", "1")
    wait_until(lambda: visible_windows(display, pid) > before, 20)
    for _ in range(right):
        xdo(display, "key", "Right")
    for _ in range(up + 1):
        xdo(display, "key", "Up")
    xdo(display, "key", "Return")


def run_ui_case(qx, case, ping, kept, tmp, tag):
    """The longest window stall (ms), the pings over 250 ms, and whether the work ended."""
    xvfb = qb.Xvfb("1280x800x24")
    player = pinger = None
    try:
        env = qb.qx_env(tmp, xvfb.display, f"{case}-{tag}")
        if case == "save":
            env.pop("QX_DIALOGS", None)  # the file dialog is answered by its default name
        data = os.path.join(env["XDG_DATA_HOME"], "Velvane")
        os.makedirs(data, exist_ok=True)
        shutil.copy(kept, os.path.join(data, "QX.qxp"))
        log = os.path.join(data, "QX.log")
        open(log, "wb").close()
        player = subprocess.Popen([qx], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = qb.window_of(player.pid, xvfb.display, 60)
        if not window:
            return None
        if case == "missing":
            # From the end of the list's reading to the end of the check.
            pinger = Pinger(ping, window, xvfb.display)
            if not wait_until(lambda: "-TPlayList.AddFromQXP" in qb.log_text(log), 120):
                return None
            t0 = time.monotonic()
            done = wait_until(lambda: "Missing files checked" in qb.log_text(log), 120)
            return (*pinger.longest_since(t0), done)
        if not wait_until(lambda: "Missing files checked" in qb.log_text(log), 120):
            return None
        qb.key(xvfb.display, window, "alt+p")
        adv = 0
        end = time.monotonic() + 30
        while not adv and time.monotonic() < end:
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Advanced Playlist"],
                                 env=dict(os.environ, DISPLAY=xvfb.display), capture_output=True, text=True).stdout.split()
            adv = int(out[0]) if out else 0
        if not adv:
            return None
        time.sleep(1)
        pinger = Pinger(ping, adv, xvfb.display)
        saves = qb.log_text(log).count(" Written in the background: ")
        written = lambda: qb.log_text(log).count(" Written in the background: ") > saves  # noqa: E731
        xdo(xvfb.display, "windowfocus", "--sync", str(adv))
        if case == "remove":
            xdo(xvfb.display, "type", "--delay", "80", str(BIG // 2 + 1))
            xdo(xvfb.display, "key", "Up")
            x, y, w, _ = geometry(xvfb.display, adv)
            xdo(xvfb.display, "mousemove", str(x + w - 9), str(y + 140), "click", "2")
            xdo(xvfb.display, "keydown", "shift", "mousemove", str(x + 150), str(y + 151), "click", "1", "keyup", "shift")
            time.sleep(0.5)
            t0 = time.monotonic()
            xdo(xvfb.display, "key", "Delete")
            done = wait_until(written, 120)
        elif case in ("sortpath", "sorttitle"):
            t0 = time.monotonic()
            menu_item(xvfb.display, player.pid, adv, 3, 3 if case == "sortpath" else 2)
            done = wait_until(written, 120)
        elif case == "save":
            home = env["HOME"]
            t0 = time.monotonic()
            menu_item(xvfb.display, player.pid, adv, 0, 0)  # Playlist: its last item
            time.sleep(2)
            xdo(xvfb.display, "key", "Return")
            done = wait_until(lambda: any(n.endswith(".qxp") for n in os.listdir(home)), 120)
        else:
            x, y, w, h = geometry(xvfb.display, adv)
            xdo(xvfb.display, "mousemove", str(x + 60), str(y + h - 14), "click", "1")
            time.sleep(0.5)
            t0 = time.monotonic()
            xdo(xvfb.display, "type", "--delay", "30", "zqzqzqzqzqzqzqzqzq")

            def calm():
                recent = [r for at, r in pinger.rtts if at > time.monotonic() - 1.0]
                return time.monotonic() - pinger.last < 0.2 and len(recent) > 10 and max(recent) < 50

            done = wait_until(calm, 120)
        return (*pinger.longest_since(t0), done)
    finally:
        if pinger:
            pinger.stop()
        qb.end_run(None, player)
        xvfb.close()


def ui_cases(qx, base, cases, ping, tmp):
    kept = os.path.join(tmp, "big-kept.qxp")
    write_kept(kept)
    for case in cases:
        row = {}
        for tag, program in (("new", qx), ("base", base)):
            if not program:
                continue
            r = run_ui_case(program, case, ping, kept, tmp, tag)
            row[tag] = r
            if r is None:
                print(f"{case} [{tag}]: the run did not get going", flush=True)
            else:
                print(f"{case} [{tag}]: longest stall {r[0]:.0f} ms, pings over 250 ms: {r[1]},"
                      f" {'done' if r[2] else 'NOT done (cut off)'}; {qb.load_average()}", flush=True)
        if row.get("new") and row.get("base"):
            print(f"{case}: longest stall new / base = {row['new'][0] / max(row['base'][0], 1):.3f}", flush=True)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    qx = qb.qx_program(sys.argv[1])
    cases = sys.argv[2:] or list(CASES)
    tmp = qb.temp_folder("qx-biglists-")
    try:
        ping = qb.wm_ping(tmp)
        ui = [c for c in cases if c in UI_CASES]
        if ui:
            ui_cases(qx, qb.base_program(), ui, ping, tmp)
        rest = [c for c in cases if c not in UI_CASES]
        clip = qb.make_clip(tmp, 160, 120, 16, name="tiny.mkv") if rest else None
        for case in rest:
            run_case(qx, case, ping, clip, tmp)
        return 0
    finally:
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
