#!/usr/bin/env python3
"""Start-up with a kept list of 100,000 entries: the player against mpv and VLC, in one run.

Usage: bench/process/kept.py BUILD_DIR [REPEATS] [ENTRIES] [BASE_BUILD_DIR]

ENTRIES (default 100,000) real files "FOLDER/Film number N.mkv" (hard links of one 1 s clip).
The player starts without arguments, its data folder holding the kept list "QX.qxp" of those
entries, written as the player writes it (UTF-16 with its byte-order mark, a path line, ">N"
title, ">D" duration, a blank line; the first entry marked ">L"); mpv and VLC start with the
same entries as an M3U on their command lines (neither keeps a list of its own). Each on its own Xvfb
screen with a private HOME and data folder:
  - QX: from the spawn until its session log, polled every 10 ms, shows the list read
    (" Count: N"), the start's end ("=== Application is responsible": the window is shown
    before the list is read) and the check of the entries' files that follows on the same
    thread (" Missing files checked"; a base build without that line is timed to the start's
    end);
  - mpv (`--idle=yes`, JSON IPC socket): from the spawn until "playlist-count", polled every
    10 ms, reports every entry;
  - VLC (its remote control on a Unix socket): from the spawn until its "status", asked every
    10 ms, shows an entry of the list opened (it adds the entries in one step, then opens the
    first); its playlist is counted after.
A one-entry list is timed the same way; the difference is the cost of the list. Memory per
entry is the resident size of the process tree 4 s after (QX_BENCH_SETTLE s, where set), less that with the one-entry list,
divided by ENTRIES. The programs run in turn within each repeat; ratios are medians of the
per-repeat ratios (goal: QX at most 1.0x mpv, at most 0.32 kB per entry). With BASE_BUILD_DIR
an older build of the player ("base") runs in turn with them too.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qxbench as qb  # noqa: E402

SETTLE = float(os.environ.get("QX_BENCH_SETTLE", 4))
READ = re.compile(r" Count: (\d+)[\s\S]*=== Application is responsible[\s\S]*Missing files checked")


def write_kept(data_root, paths):
    """The kept list in the data folder of a qx_env (its "Velvane" folder)."""
    folder = os.path.join(data_root, "Velvane")
    os.makedirs(folder, exist_ok=True)
    out = []
    for i, p in enumerate(paths):
        out.append(f"{p}\r\n>N {os.path.basename(p)}\r\n>D 0\r\n" + (">L\r\n" if i == 0 else "") + "\r\n")
    with open(os.path.join(folder, "QX.qxp"), "wb") as f:
        f.write(b"\xff\xfe" + "".join(out).encode("utf-16-le"))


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
    players = {"QX": qx}
    if len(sys.argv) > 4:
        players["base"] = qb.qx_program(sys.argv[4])
    tmp = qb.temp_folder("qx-kept-bench-")
    try:
        clip = qb.make_clip(tmp, 64, 48, 1, name="tiny.mkv")
        paths = qb.linked_files(os.path.join(tmp, "films"), n, clip, "Film number {}.mkv")
        big = write_m3u(os.path.join(tmp, "big.m3u"), paths)
        one = write_m3u(os.path.join(tmp, "one.m3u"), paths[:1])
        sides = list(players) + ["mpv"] + (["VLC"] if qb.have_vlc() else [])
        res = {(p, k): [] for p in sides for k in ("one", "all")}
        for i in range(repeats):
            for name, program in players.items():
                for k, listed in (("one", paths[:1]), ("all", paths)):
                    env = qb.qx_env(tmp, "", f"{name}{k}{i}")
                    write_kept(env["XDG_DATA_HOME"], listed)
                    t, m, rss = qb.qx_until_logged(program, [], env, READ, settle=SETTLE)
                    if int(m.group(1)) != len(listed):
                        raise SystemExit(f"{name} read {m.group(1)} of {len(listed)} kept entries")
                    res[(name, k)].append((t, rss))
            res[("mpv", "one")].append(qb.mpv_until_count([one], 1, tmp, f"{i}e", settle=SETTLE)[::2])
            res[("mpv", "all")].append(qb.mpv_until_count([big], n, tmp, f"{i}f", settle=SETTLE)[::2])
            if "VLC" in sides:
                res[("VLC", "one")].append(qb.vlc_until_listed([one], 1, tmp, f"{i}e", settle=SETTLE)[::2])
                t, count, rss = qb.vlc_until_listed([big], n, tmp, f"{i}f", settle=SETTLE)
                if count != n:
                    raise SystemExit(f"VLC listed {count} of {n} entries")
                res[("VLC", "all")].append((t, rss))
        load = {p: [t for t, _ in res[(p, "all")]] for p in sides}
        cost = {p: [t - t1 for (t, _), (t1, _) in zip(res[(p, "all")], res[(p, "one")])] for p in sides}
        kb = {p: [(r - r1) / n for (_, r), (_, r1) in zip(res[(p, "all")], res[(p, "one")])] for p in sides}
        print(f"{n} kept entries, medians of {repeats}; {qb.load_average()}")
        print(f"{'':5} {'spawn to ready s':>17} {'one entry s':>12} {'list s':>8} {'kB/entry':>9}")
        for p in sides:
            print(f"{p:5} {qb.median(load[p]):17.3f} {qb.median(t for t, _ in res[(p, 'one')]):12.3f}"
                  f" {qb.median(cost[p]):8.3f} {qb.median(kb[p]):9.3f}")
        for name in players:
            for peer in sides[len(players):]:
                print(f"ratio {name}/{peer}: spawn to ready {qb.pair_ratio(load[name], load[peer])},"
                      f" list alone {qb.pair_ratio(cost[name], cost[peer])},"
                      f" memory per entry {qb.pair_ratio(kb[name], kb[peer])}  (goal: <= 1.0, <= 0.32 kB)")
        if "base" in players:
            print(f"ratio QX/base: spawn to ready {qb.pair_ratio(load['QX'], load['base'])},"
                  f" list alone {qb.pair_ratio(cost['QX'], cost['base'])},"
                  f" memory per entry {qb.pair_ratio(kb['QX'], kb['base'])}")
        print(qb.load_average())
        qb.emit(f"Start-up with {n:,} kept entries: spawn to ready", "s", load)
        qb.emit("Memory per kept entry", "kB", kb)
        return 0
    finally:
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
