#!/usr/bin/env python3
"""Loading a 100,000-entry playlist: the player against mpv, in one run.

Usage: bench/process/playlist.py BUILD_DIR [REPEATS] [ENTRIES]

The same ENTRIES (default 100,000) paths of the form "/media/films/Film number N.mkv", for the
player as its kept playlist "QX.qxp" (path, ">N" title and ">D" duration lines, as the player
writes it) and for mpv as an .m3u file:
  - QX starts on its own Xvfb screen with a fresh data folder holding the list and an empty
    "QX.log"; the load time is the span of the "+TPlayList.AddFromQXP" step in that session log;
  - mpv runs idle (`--idle=yes --vo=null --ao=null`) with a JSON IPC socket and is sent
    `loadlist FILE append`; the load time runs from the command until "playlist-count" reports
    every entry.
Memory per entry is the resident size of the process tree 4 s after the list is in, less that of
the same program with an empty list, divided by the number of entries.
Prints medians and the ratios QX / mpv (goal: at most 0.3 s and 0.5 kB per entry).
"""
import os
import re
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qxbench as qb  # noqa: E402

STAMP = re.compile(r"\[(\d+):(\d+),(\d+)\]\s*([+-])TPlayList\.AddFromQXP")


def write_lists(tmp, n):
    qxp = os.path.join(tmp, "big.qxp")
    m3u = os.path.join(tmp, "big.m3u")
    with open(qxp, "w", encoding="utf-8", newline="") as q, open(m3u, "w", encoding="utf-8") as m:
        for i in range(n):
            path = f"/media/films/Film number {i}.mkv"
            q.write(f"{path}\r\n>N Film number {i}.mkv\r\n>D 5400000\r\n")
            m.write(path + "\n")
    return qxp, m3u


def qx_run(qx, tmp, tag, qxp_source):
    env = qb.qx_env(tmp, "", tag)
    data = os.path.join(env["XDG_DATA_HOME"], "Velvane")
    os.makedirs(data, exist_ok=True)
    open(os.path.join(data, "QX.log"), "w").close()
    with open(os.path.join(data, "QX.qxp"), "wb") as out:
        out.write(open(qxp_source, "rb").read() if qxp_source else b"\r\n")
    x = qb.Xvfb()
    try:
        proc = subprocess.Popen([qx], env=dict(env, DISPLAY=x.display), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            log = os.path.join(data, "QX.log")
            span, end = None, time.monotonic() + 120
            while span is None and time.monotonic() < end:
                time.sleep(0.2)
                text = open(log, "rb").read().decode("utf-16", errors="replace")
                marks = {sign: int(mm) * 60 + int(ss) + int(frac) / 10000.0
                         for mm, ss, frac, sign in STAMP.findall(text)}
                if "+" in marks and "-" in marks:
                    span = marks["-"] - marks["+"]
            time.sleep(4)
            return span, qb.tree_rss_kb(proc.pid)
        finally:
            qb.stop(proc)
    finally:
        x.close()


def mpv_run(tmp, tag, m3u, n):
    proc, path = qb.start_mpv_idle(tmp, tag)
    try:
        base = qb.tree_rss_kb(proc.pid)
        with socket.socket(socket.AF_UNIX) as s:
            s.connect(path)
            start = time.monotonic()
            qb.mpv_ask(s, ["loadlist", m3u, "append"])
            while qb.mpv_ask(s, ["get_property", "playlist-count"]).get("data", 0) < n:
                time.sleep(0.01)
            span = time.monotonic() - start
        time.sleep(4)
        return span, (qb.tree_rss_kb(proc.pid) - base) / n
    finally:
        qb.stop(proc)


def main():
    args = qb.arguments(__doc__, 100000, int)
    if args is None:
        return 2
    qx, repeats, n = args
    tmp = qb.temp_folder("qx-playlist-bench-")
    try:
        qxp, m3u = write_lists(tmp, n)
        qx_load, qx_kb, mpv_load, mpv_kb = [], [], [], []
        for i in range(repeats):
            _, empty_rss = qx_run(qx, tmp, f"{i}e", None)
            span, full_rss = qx_run(qx, tmp, f"{i}f", qxp)
            if span is None:
                raise SystemExit("QX never logged the end of the playlist load")
            qx_load.append(span)
            qx_kb.append((full_rss - empty_rss) / n)
            span, kb = mpv_run(tmp, str(i), m3u, n)
            mpv_load.append(span)
            mpv_kb.append(kb)
        ql, qk, ml, mk = (qb.median(v) for v in (qx_load, qx_kb, mpv_load, mpv_kb))
        print(f"{'':4} {'load s':>8} {'kB/entry':>9}   ({n} entries)")
        print(f"{'QX':4} {ql:8.3f} {qk:9.3f}")
        print(f"{'mpv':4} {ml:8.3f} {mk:9.3f}")
        print(f"ratio QX/mpv: load {qb.ratio(ql, ml)}, memory per entry {qb.ratio(qk, mk)}"
              f"  (goal: <= 0.3 s, <= 0.5 kB)")
        return 0
    finally:
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
