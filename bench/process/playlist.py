#!/usr/bin/env python3
"""Loading a 100,000-entry M3U playlist: the player against mpv and VLC, in one run, the same file.

Usage: bench/process/playlist.py BUILD_DIR [REPEATS] [ENTRIES] [BASE_BUILD_DIR]

One M3U file of ENTRIES (default 100,000) paths "FOLDER/Film number N.mkv", real files (hard
links of one 1 s clip, so the first one plays), is given to both programs on their command
lines, each on its own Xvfb screen with a private HOME and data folder:
  - QX: the load time runs from the spawn until its session log, polled every 10 ms, shows the
    line "N of N item(s) added";
  - mpv (`--idle=yes`, JSON IPC socket): from the spawn until "playlist-count", polled every
    10 ms, reports every entry;
  - VLC (its remote control on a Unix socket): from the spawn until its "status", asked every
    10 ms, shows an entry of the list opened (VLC adds the list's entries in one step, then
    opens the first); its playlist is counted after.
The figures so include each program's start; a one-entry list is timed the same way, and the
difference is printed as the cost of the list. Memory per entry is the resident size of the
process tree 4 s after the list is in (QX_BENCH_SETTLE s, where set; 0 leaves memory out and
saves the wait), less that with the one-entry list, divided by ENTRIES.
The programs run in turn within each repeat; ratios are medians of the per-repeat ratios
(goal: QX at most 1.0x mpv, at most 0.32 kB per entry). With BASE_BUILD_DIR an older build of
the player ("base") runs in turn with them too.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qxbench as qb  # noqa: E402

SETTLE = float(os.environ.get("QX_BENCH_SETTLE", 4))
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
        players = {"QX": qx}
        if len(sys.argv) > 4:
            players["base"] = qb.qx_program(sys.argv[4])
        sides = list(players) + ["mpv"] + (["VLC"] if qb.have_vlc() else [])
        res = {k: [] for p in sides for k in (p, p + " one")}
        taken = 0
        for i in range(repeats):
            for p, program in players.items():
                t1, _, rss1 = qb.qx_until_logged(program, [one], qb.qx_env(tmp, "", f"{p}{i}e"), ADDED, settle=SETTLE)
                t, m, rss = qb.qx_until_logged(program, [big], qb.qx_env(tmp, "", f"{p}{i}f"), ADDED, settle=SETTLE)
                taken = int(m.group(1))
                res[p + " one"].append((t1, rss1))
                res[p].append((t, rss))
            res["mpv one"].append(qb.mpv_until_count([one], 1, tmp, f"{i}e", settle=SETTLE)[::2])
            res["mpv"].append(qb.mpv_until_count([big], n, tmp, f"{i}f", settle=SETTLE)[::2])
            if "VLC" in sides:
                res["VLC one"].append(qb.vlc_until_listed([one], 1, tmp, f"{i}e", settle=SETTLE)[::2])
                t, count, rss = qb.vlc_until_listed([big], n, tmp, f"{i}f", settle=SETTLE)
                if count != n:
                    raise SystemExit(f"VLC listed {count} of {n} entries")
                res["VLC"].append((t, rss))
        load = {p: [t for t, _ in res[p]] for p in sides}
        cost = {p: [t - t1 for (t, _), (t1, _) in zip(res[p], res[p + " one"])] for p in sides}
        kb = {p: [(r - r1) / n for (_, r), (_, r1) in zip(res[p], res[p + " one"])] for p in sides}
        print(f"{n} entries (QX took {taken}), medians of {repeats}; {qb.load_average()}")
        print(f"{'':4} {'spawn to loaded s':>18} {'one entry s':>12} {'list s':>8} {'kB/entry':>9}")
        for p in sides:
            print(f"{p:4} {qb.median(load[p]):18.3f} {qb.median(t for t, _ in res[p + ' one']):12.3f}"
                  f" {qb.median(cost[p]):8.3f} {qb.median(kb[p]):9.3f}")
        for p in players:
            for peer in sides[len(players):]:
                print(f"ratio {p}/{peer}: spawn to loaded {qb.pair_ratio(load[p], load[peer])},"
                      f" list alone {qb.pair_ratio(cost[p], cost[peer])},"
                      f" memory per entry {qb.pair_ratio(kb[p], kb[peer])}  (goal: <= 1.0, <= 0.32 kB)")
        if "base" in players:
            print(f"ratio QX/base: spawn to loaded {qb.pair_ratio(load['QX'], load['base'])},"
                  f" list alone {qb.pair_ratio(cost['QX'], cost['base'])}")
        print(qb.load_average())
        qb.emit(f"M3U of {n:,} entries: spawn to loaded", "s", load)
        qb.emit("The same, the list alone (less a one-entry list)", "s", cost)
        return 0
    finally:
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
