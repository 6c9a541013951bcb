#!/usr/bin/env python3
"""Adding a folder of many files: the player against mpv, in one run.

Usage: bench/process/folder.py BUILD_DIR [REPEATS] [FILES]

Makes a folder of FILES (default 100,000) files "Episode N.mkv", hard links of one 1 s clip (so
the first one plays and the player does not walk the list failing file after file), then:
  - QX is started with the folder on its command line, on its own Xvfb screen with a fresh
    data folder and an empty "QX.log"; the time is the span from the "+TPlayList.AddList" step
    to the " Folder walked:" line of that session log (the player takes at most the first
    20,000 files of a folder tree, its bound for one add; the line says how many it took);
  - mpv runs idle with a JSON IPC socket and is sent `loadlist FOLDER append`; the time runs
    until "playlist-count" reports every file.
Prints the medians, the entries each side took, and the ratio QX / mpv (goal: 1 s for 100,000).
"""
import os
import re
import shutil
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qxbench as qb  # noqa: E402

STAMP = r"\[(\d+):(\d+),(\d+)\]\s*"


def seconds(m):
    return int(m.group(1)) * 60 + int(m.group(2)) + int(m.group(3)) / 10000.0


def qx_run(qx, tmp, tag, folder):
    env = qb.qx_env(tmp, "", tag)
    data = os.path.join(env["XDG_DATA_HOME"], "Velvane")
    os.makedirs(data, exist_ok=True)
    log = os.path.join(data, "QX.log")
    open(log, "w").close()
    x = qb.Xvfb()
    try:
        proc = subprocess.Popen([qx, folder], env=dict(env, DISPLAY=x.display),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            end = time.monotonic() + 180
            while time.monotonic() < end:
                time.sleep(0.2)
                text = open(log, "rb").read().decode("utf-16", errors="replace")
                start = re.search(STAMP + r"\+TPlayList\.AddList", text)
                done = re.search(STAMP + r"Folder walked: .*?\((\d+) files", text)
                if start and done:
                    return seconds(done) - seconds(start), int(done.group(4))
            raise SystemExit("QX never logged the end of the folder walk")
        finally:
            qb.stop(proc)
    finally:
        x.close()


def mpv_run(tmp, tag, folder, n):
    proc, path = qb.start_mpv_idle(tmp, tag)
    try:
        with socket.socket(socket.AF_UNIX) as s:
            s.connect(path)
            start = time.monotonic()
            qb.mpv_ask(s, ["loadlist", folder, "append"])
            count, end = 0, time.monotonic() + 120
            while count < n and time.monotonic() < end:
                count = qb.mpv_ask(s, ["get_property", "playlist-count"]).get("data", 0)
                time.sleep(0.01)
            return time.monotonic() - start, count
    finally:
        qb.stop(proc)


def main():
    args = qb.arguments(__doc__, 100000, int)
    if args is None:
        return 2
    qx, repeats, n = args
    tmp = qb.temp_folder("qx-folder-bench-")
    try:
        folder = os.path.join(tmp, "Series")
        os.makedirs(folder)
        clip = qb.make_clip(tmp, 64, 48, 1, name="tiny.mkv")
        for i in range(n):
            source = clip + str(i // 60000)  # a file takes at most 65,000 links
            if i % 60000 == 0:
                shutil.copyfile(clip, source)
            os.link(source, os.path.join(folder, f"Episode {i}.mkv"))
        qx_t, mpv_t = [], []
        qx_n = mpv_n = 0
        for i in range(repeats):
            t, qx_n = qx_run(qx, tmp, str(i), folder)
            qx_t.append(t)
            t, mpv_n = mpv_run(tmp, str(i), folder, n)
            mpv_t.append(t)
        q, m = qb.median(qx_t), qb.median(mpv_t)
        print(f"QX  {q:7.3f} s  ({qx_n} entries taken of {n} files)")
        print(f"mpv {m:7.3f} s  ({mpv_n} entries)")
        print(f"ratio QX/mpv: {qb.ratio(q, m)}  (goal: <= 1 s for 100,000 files)")
        return 0
    finally:
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
