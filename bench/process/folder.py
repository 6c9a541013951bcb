#!/usr/bin/env python3
"""Adding a folder of many files: the player against mpv and VLC, in one run, the same folder.

Usage: bench/process/folder.py BUILD_DIR [REPEATS] [FILES] [BASE_BUILD_DIR]

Makes a folder of FILES (default 20,000: the player's bound for one add, so both take every
file) files "Episode N.mkv", hard links of one 1 s clip (so the first one plays and neither
program walks the list failing file after file). Both programs get the folder on their command
lines, each on its own Xvfb screen with a private HOME and data folder:
  - QX: the time runs from the spawn until its session log, polled every 10 ms, shows the
    " Folder walked:" line;
  - mpv (`--idle=yes`, JSON IPC socket): from the spawn until "playlist-count", polled every
    10 ms, reports every file;
  - VLC (its remote control on a Unix socket): from the spawn until its "status", asked every
    10 ms, shows a file of the folder opened (VLC adds the folder's files in one step, then
    opens the first); its playlist is counted after.
The figures so include each program's start; a folder of one file is timed the same way, and
the difference is printed as the cost of the folder. The programs run in turn within each
repeat; ratios are medians of the per-repeat ratios (goal: QX at most 1.0x mpv). With
BASE_BUILD_DIR an older build of the player ("base") runs in turn with them too.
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
    base = qb.qx_program(sys.argv[4]) if len(sys.argv) > 4 else None
    tmp = qb.temp_folder("qx-folder-bench-")
    try:
        clip = qb.make_clip(tmp, 64, 48, 1, name="tiny.mkv")
        folder = os.path.join(tmp, "Series")
        qb.linked_files(folder, n, clip)
        single = os.path.join(tmp, "Single")
        qb.linked_files(single, 1, clip)
        players = {"QX": qx, **({"base": base} if base else {})}
        sides = list(players) + ["mpv"] + (["VLC"] if qb.have_vlc() else [])
        res = {k: [] for p in sides for k in (p, p + " one")}
        taken = {}
        mpv_n = 0
        for i in range(repeats):
            for p, program in players.items():
                res[p + " one"].append(qb.qx_until_logged(program, [single], qb.qx_env(tmp, "", f"{p}{i}e"), WALKED)[0])
                t, m, _ = qb.qx_until_logged(program, [folder], qb.qx_env(tmp, "", f"{p}{i}f"), WALKED)
                res[p].append(t)
                taken[p] = int(m.group(1))
            res["mpv one"].append(qb.mpv_until_count([single], 1, tmp, f"{i}e")[0])
            t, mpv_n, _ = qb.mpv_until_count([folder], n, tmp, f"{i}f")
            res["mpv"].append(t)
            if "VLC" in sides:
                res["VLC one"].append(qb.vlc_until_listed([single], 1, tmp, f"{i}e")[0])
                t, taken["VLC"], _ = qb.vlc_until_listed([folder], n, tmp, f"{i}f")
                res["VLC"].append(t)
        taken["mpv"] = mpv_n
        cost = {p: [a - b for a, b in zip(res[p], res[p + " one"])] for p in sides}
        print(f"{n} files, medians of {repeats}; {qb.load_average()}")
        print(f"{'':4} {'spawn to listed s':>18} {'one file s':>11} {'folder s':>9}")
        for p in sides:
            print(f"{p:4} {qb.median(res[p]):18.3f} {qb.median(res[p + ' one']):11.3f}"
                  f" {qb.median(cost[p]):9.3f}   ({taken[p]} entries)")
        for p in players:
            for peer in sides[len(players):]:
                print(f"ratio {p}/{peer}: spawn to listed {qb.pair_ratio(res[p], res[peer])},"
                      f" folder alone {qb.pair_ratio(cost[p], cost[peer])}  (goal: <= 1.0)")
        if base:
            print(f"ratio QX/base: spawn to listed {qb.pair_ratio(res['QX'], res['base'])},"
                  f" folder alone {qb.pair_ratio(cost['QX'], cost['base'])}")
        print(qb.load_average())
        qb.emit(f"Folder of {n:,} files: spawn to listed", "s", {p: res[p] for p in sides})
        qb.emit("The same, the folder alone (less a one-file folder)", "s", cost)
        return 0
    finally:
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
