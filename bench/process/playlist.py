#!/usr/bin/env python3
"""Loading a 100,000-entry M3U playlist: the player against mpv, in one run, the same file.

Usage: bench/process/playlist.py BUILD_DIR [REPEATS] [ENTRIES]

One M3U file of ENTRIES (default 100,000) paths "FOLDER/Film number N.mkv", real files (hard
links of one 1 s clip, so the first one plays), is given to both programs on their command
lines, each on its own Xvfb screen with a private HOME and data folder:
  - QX: the load time runs from the spawn until its session log, polled every 10 ms, shows the
    line "N of N item(s) added";
  - mpv (`--idle=yes`, JSON IPC socket): from the spawn until "playlist-count", polled every
    10 ms, reports every entry.
Both figures so include each program's start; a one-entry list is timed the same way, and the
difference is printed as the cost of the list. Memory per entry is the resident size of the
process tree 4 s after the list is in, less that with the one-entry list, divided by ENTRIES.
The programs run in turn within each repeat; ratios are medians of the per-repeat ratios
(goal: QX at most 1.0x mpv, at most 0.32 kB per entry).
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qxbench as qb  # noqa: E402

ADDED = re.compile(r"(\d+) of (\d+) item\(s\) added")


def write_m3u(path, paths):
    with open(path, "w", encoding="utf-8") as m:
        for p in paths:
            m.write(p + "\n")
    return path


def main():
    args = qb.arguments(__doc__, 100000, int)
    if args is None:
        return 2
    qx, repeats, n = args
    tmp = qb.temp_folder("qx-playlist-bench-")
    try:
        clip = qb.make_clip(tmp, 64, 48, 1, name="tiny.mkv")
        paths = qb.linked_files(os.path.join(tmp, "films"), n, clip, "Film number {}.mkv")
        big = write_m3u(os.path.join(tmp, "big.m3u"), paths)
        one = write_m3u(os.path.join(tmp, "one.m3u"), paths[:1])
        res = {k: [] for k in ("QX", "mpv", "QX one", "mpv one")}
        taken = 0
        for i in range(repeats):
            t1, _, rss1 = qb.qx_until_logged(qx, [one], qb.qx_env(tmp, "", f"{i}e"), ADDED, settle=4)
            t, m, rss = qb.qx_until_logged(qx, [big], qb.qx_env(tmp, "", f"{i}f"), ADDED, settle=4)
            taken = int(m.group(1))
            res["QX one"].append((t1, rss1))
            res["QX"].append((t, rss))
            res["mpv one"].append(qb.mpv_until_count([one], 1, tmp, f"{i}e", settle=4)[::2])
            res["mpv"].append(qb.mpv_until_count([big], n, tmp, f"{i}f", settle=4)[::2])
        load = {p: [t for t, _ in res[p]] for p in ("QX", "mpv")}
        cost = {p: [t - t1 for (t, _), (t1, _) in zip(res[p], res[p + " one"])] for p in ("QX", "mpv")}
        kb = {p: [(r - r1) / n for (_, r), (_, r1) in zip(res[p], res[p + " one"])] for p in ("QX", "mpv")}
        print(f"{n} entries (QX took {taken}), medians of {repeats}; {qb.load_average()}")
        print(f"{'':4} {'spawn to loaded s':>18} {'one entry s':>12} {'list s':>8} {'kB/entry':>9}")
        for p in ("QX", "mpv"):
            print(f"{p:4} {qb.median(load[p]):18.3f} {qb.median(t for t, _ in res[p + ' one']):12.3f}"
                  f" {qb.median(cost[p]):8.3f} {qb.median(kb[p]):9.3f}")
        print(f"ratio QX/mpv: spawn to loaded {qb.pair_ratio(load['QX'], load['mpv'])},"
              f" list alone {qb.pair_ratio(cost['QX'], cost['mpv'])},"
              f" memory per entry {qb.pair_ratio(kb['QX'], kb['mpv'])}  (goal: <= 1.0, <= 0.32 kB)")
        return 0
    finally:
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
