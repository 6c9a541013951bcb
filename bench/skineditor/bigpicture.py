#!/usr/bin/env python3
"""The editor window's longest unanswered stretch while it opens and saves a skin with a large picture.

Usage: bench/skineditor/bigpicture.py BUILD [REPEATS] [BASE]

A skin package is made from the built-in skin with one more picture of 4000 x 4000 pixels (a
48 MB bitmap). Each repeat starts the editor (BUILD/bin/SkinEditor/QXSE, then, in turn, BASE's
when given: an older build folder) on its own Xvfb screen with a private HOME, opening the
package; then reopens it from the recent files (Ctrl+1), moves a button of the control panel
with an arrow key and saves (Ctrl+S). `wm_ping` (bench/soak) pings the window throughout.
Printed per program: the time of the reopen (until the trace log says it is done) and of the
save (until the package is renamed in place), and the longest ping round trip during each,
as medians over the repeats, with the ratios BUILD / BASE.
"""
import os
import random
import struct
import subprocess
import sys
import threading
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "process"))
import qxbench as qb  # noqa: E402

SOURCE = os.path.abspath(os.path.join(HERE, "..", ".."))
SIDE = 4000


def big_bitmap():
    """A 24-bit BMP of SIDE x SIDE pixels: gradients with noise, rows repeating every 97 rows."""
    rng = random.Random(7)
    row_bytes = SIDE * 3
    rows = []
    for r in range(97):
        noise = rng.randbytes(row_bytes)
        rows.append(bytes(((i // 3 + r * 5) + noise[i] % 32) & 0xFF for i in range(row_bytes)))
    header = struct.pack("<2sIHHI", b"BM", 54 + row_bytes * SIDE, 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, SIDE, SIDE, 1, 24, 0, row_bytes * SIDE, 2835, 2835, 0, 0)
    return header + info + b"".join(rows[y % 97] for y in range(SIDE))


def make_package(path):
    with zipfile.ZipFile(os.path.join(SOURCE, "resources", "skin", "DEFNEWSKIN.qxs")) as src:
        members = {n: src.read(n) for n in src.namelist()}
    xml = members["interface.xml"].decode("utf-8")
    at = xml.index("<CTLDEF")
    xml = xml[:at] + '<IMAGE id="Big" file="big.bmp"><AREA id="All" pos="0,0" size="4000,4000"/></IMAGE>\n ' + xml[at:]
    members["interface.xml"] = xml.encode("utf-8")
    members["big.bmp"] = big_bitmap()
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        for name, data in members.items():
            out.writestr(name, data)


def xdo(display, *args):
    return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display), capture_output=True,
                          text=True).stdout.strip()


def wait(what, timeout=120):
    end = time.monotonic() + timeout
    while not what():
        if time.monotonic() > end:
            raise TimeoutError
        time.sleep(0.01)


def one_run(editor, package, ping, tmp, tag):
    """(reopen s, longest ping ms during it, save s, longest ping ms during it)."""
    xvfb = qb.Xvfb("1280x800x24")
    home = os.path.join(tmp, "home-" + tag)
    work = os.path.join(tmp, "work-" + tag)
    os.makedirs(home, exist_ok=True)
    os.makedirs(work, exist_ok=True)
    log = os.path.join(work, "log.txt")
    open(log, "w").close()
    env = dict(os.environ, DISPLAY=xvfb.display, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"), QX_DIALOGS="auto", QT_QPA_PLATFORM="xcb")
    env.pop("QX_PROGRAM_DIR", None)
    proc = probe = None
    try:
        proc = subprocess.Popen([editor, package], env=env, cwd=work, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        loads = lambda: open(log, encoding="utf-8", errors="replace").read().count("-TFormMain::LoadFile()")
        wait(lambda: loads() >= 1)
        window = qb.window_of(proc.pid, xvfb.display, 60)
        if not window:
            raise RuntimeError("no window")
        xdo(xvfb.display, "windowfocus", "--sync", str(window))
        probe = subprocess.Popen([ping, str(window), "20"], env=env, stdout=subprocess.PIPE, text=True)
        t_probe = time.monotonic()
        rtts = []
        reader = threading.Thread(target=lambda: rtts.extend(
            tuple(float(x) for x in line.split()) for line in probe.stdout), daemon=True)
        reader.start()
        wait(lambda: len(rtts) >= 5)

        def longest(t0, t1):
            a, b = (t0 - t_probe) * 1000, (t1 - t_probe) * 1000 + 100
            # A ping sent during the stretch and answered after it counts too.
            return max((r for at, r in rtts if a <= at + r and at <= b), default=0.0)

        t0 = time.monotonic()
        xdo(xvfb.display, "key", "ctrl+1")
        wait(lambda: loads() >= 2)
        t1 = time.monotonic()
        time.sleep(0.3)
        reopen = (t1 - t0, longest(t0, t1))

        # A button of the control panel moved by one pixel: the skin is modified.
        xdo(xvfb.display, "mousemove", "--window", str(window), "60", "45", "click", "1")
        xdo(xvfb.display, "key", "Home")
        xdo(xvfb.display, "type", "--delay", "20", "Container CtlPanel")
        xdo(xvfb.display, "key", "--delay", "50", "Right", "Down", "Down")
        wait(lambda: "*" in xdo(xvfb.display, "getwindowname", str(window)), 30)
        stamp = os.stat(package).st_mtime_ns
        t0 = time.monotonic()
        xdo(xvfb.display, "key", "ctrl+s")
        wait(lambda: os.stat(package).st_mtime_ns != stamp and "*" not in xdo(xvfb.display, "getwindowname", str(window)))
        t1 = time.monotonic()
        time.sleep(0.3)
        save = (t1 - t0, longest(t0, t1))
        return reopen + save
    finally:
        qb.end_run(probe, proc)
        xvfb.close()


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    programs = [("build", os.path.join(os.path.abspath(sys.argv[1]), "bin", "SkinEditor", "QXSE"))]
    if len(sys.argv) > 3:
        programs.append(("base", os.path.join(os.path.abspath(sys.argv[3]), "bin", "SkinEditor", "QXSE")))
    tmp = qb.temp_folder("qxse-bigpicture-")
    try:
        ping = qb.wm_ping(tmp)
        master = os.path.join(tmp, "master.qxs")
        make_package(master)
        results = {name: [] for name, _ in programs}
        for r in range(repeats):
            for name, editor in programs:
                package = os.path.join(tmp, f"Big-{name}.qxs")
                with open(master, "rb") as src, open(package, "wb") as dst:
                    dst.write(src.read())
                results[name].append(one_run(editor, package, ping, tmp, f"{name}{r}"))
                print(f"repeat {r + 1} {name}: reopen {results[name][-1][0]:.2f} s (longest ping"
                      f" {results[name][-1][1]:.0f} ms), save {results[name][-1][2]:.2f} s (longest ping"
                      f" {results[name][-1][3]:.0f} ms)", flush=True)
        print(f"{SIDE}x{SIDE} picture, {repeats} repeats; {qb.load_average()}")
        columns = ["reopen s", "reopen longest ping ms", "save s", "save longest ping ms"]
        for i, column in enumerate(columns):
            row = "  ".join(f"{name} {qb.median([x[i] for x in results[name]]):.3f}" for name, _ in programs)
            if len(programs) > 1:
                row += f"  build/base {qb.pair_ratio([x[i] for x in results['build']], [x[i] for x in results['base']])}"
            print(f"{column}: {row}")
        return 0
    finally:
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
