#!/usr/bin/env python3
"""Adding a folder of many files: the player against mpv, in one run, the same folder.

Usage: bench/process/folder.py BUILD_DIR [REPEATS] [FILES]

Makes a folder of FILES (default 20,000: the player's bound for one add, so both take every
file) files "Episode N.mkv", hard links of one 1 s clip (so the first one plays and neither
program walks the list failing file after file). Both programs get the folder on their command
lines, each on its own Xvfb screen with a private HOME and data folder:
  - QX: the time runs from the spawn until its session log, polled every 10 ms, shows the
    " Folder walked:" line;
  - mpv (`--idle=yes`, JSON IPC socket): from the spawn until "playlist-count", polled every
    10 ms, reports every file.
Both figures so include each program's start; a folder of one file is timed the same way, and
the difference is printed as the cost of the folder. The programs run in turn within each
repeat; ratios are medians of the per-repeat ratios (goal: QX at most 1.0x mpv).
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qxbench as qb  # noqa: E402

WALKED = re.compile(r"Folder walked: .*?\((\d+) files")


def main():
    args = qb.arguments(__doc__, 20000, int)
    if args is None:
        return 2
    qx, repeats, n = args
    tmp = qb.temp_folder("qx-folder-bench-")
    try:
        clip = qb.make_clip(tmp, 64, 48, 1, name="tiny.mkv")
        folder = os.path.join(tmp, "Series")
        qb.linked_files(folder, n, clip)
        single = os.path.join(tmp, "Single")
        qb.linked_files(single, 1, clip)
        res = {k: [] for k in ("QX", "mpv", "QX one", "mpv one")}
        qx_n = mpv_n = 0
        for i in range(repeats):
            res["QX one"].append(qb.qx_until_logged(qx, [single], qb.qx_env(tmp, "", f"{i}e"), WALKED)[0])
            t, m, _ = qb.qx_until_logged(qx, [folder], qb.qx_env(tmp, "", f"{i}f"), WALKED)
            res["QX"].append(t)
            qx_n = int(m.group(1))
            res["mpv one"].append(qb.mpv_until_count([single], 1, tmp, f"{i}e")[0])
            t, mpv_n, _ = qb.mpv_until_count([folder], n, tmp, f"{i}f")
            res["mpv"].append(t)
        cost = {p: [a - b for a, b in zip(res[p], res[p + " one"])] for p in ("QX", "mpv")}
        print(f"{n} files, medians of {repeats}; {qb.load_average()}")
        print(f"{'':4} {'spawn to listed s':>18} {'one file s':>11} {'folder s':>9}")
        for p, taken in (("QX", qx_n), ("mpv", mpv_n)):
            print(f"{p:4} {qb.median(res[p]):18.3f} {qb.median(res[p + ' one']):11.3f}"
                  f" {qb.median(cost[p]):9.3f}   ({taken} entries)")
        print(f"ratio QX/mpv: spawn to listed {qb.pair_ratio(res['QX'], res['mpv'])},"
              f" folder alone {qb.pair_ratio(cost['QX'], cost['mpv'])}  (goal: <= 1.0)")
        return 0
    finally:
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
