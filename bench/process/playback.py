#!/usr/bin/env python3
"""CPU to play 720p: the player against mpv and VLC, in one run, the X server included.

Usage: bench/process/playback.py BUILD_DIR [REPEATS] [SECONDS] [BASE_BUILD_DIR] [--cores=LIST]

Each program plays the same 1280x720 H.264 + AAC clip (as long as SECONDS plus 10 s) on its own
Xvfb screen (QX with a fresh data folder and HOME, audio output off; `mpv --vo=x11 --ao=null`;
`cvlc --vout=xcb_x11 --aout=adummy`), twice:
  - 1:1: the window as large as the picture or larger (a 1920x1080 screen, every program's
    default window size);
  - scaled: the screen is 1024x600; QX fits its window to it and scales the picture into a
    910x512 area, mpv is given a window of that size and VLC the zoom that makes it (908x511):
    left alone they would not scale.
The CPU time (user + system) over SECONDS (default 20), starting 3 s after the start, is read
from /proc for the program's process tree and for its X server, which converts and copies what
the program puts on the screen: the figure is their sum. The three programs run in turn within
each repeat; the ratios are the medians of the per-repeat ratios (goal: QX at most 1.0x VLC and
0.8x mpv). With BASE_BUILD_DIR an older build of the player ("base", any copy of its program
folder under bin/) runs in turn with them too, so a change is measured before and after in one run.
The clip lasts SECONDS plus 10 s unless `QX_BENCH_CLIP_SECONDS` names its length: on a clip of 20 s
the player's seek bar moves its thumb about ten times a second on the 1920-pixel screen, on a
film-length clip (1200 s) about once a second, as it would for a film.
With --cores=LIST (for example --cores=6,7) every program and its X server run pinned to those
processors, as on a two-core machine; without it they may use every processor.
Last, the player's own threads (the GUI thread by that name, the others by theirs): run time and
wake-ups a second, medians.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qxbench as qb  # noqa: E402


# Without a window manager mpv and VLC keep their windows at the picture's size even where the
# screen is smaller, and the X server merely clips them; so in the scaled run they are given the
# window QX's picture area has on that screen (910x512 with the default skin): all scale.
PEER_WINDOW = {"mpv": {"1:1": [], "scaled": ["--geometry=910x512"]},
               "VLC": {"1:1": [], "scaled": ["--zoom=0.7109375"]}}


def thread_times(pid):
    """Run time (ns, the scheduler's) and wake-ups so far of each thread of a process, by thread
    name ("GUI" for the main thread), threads of one name summed."""
    out = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return out
    for tid in tids:
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = "GUI" if int(tid) == pid else f.read().strip()
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                ns = int(f.read().split()[0])
        except OSError:
            continue
        ran, woke = out.get(name, (0, 0))
        out[name] = (ran + ns, woke + qb.thread_switches(pid, tid))
    return out


def measure(cmd, env, seconds, screen, threads=None):
    """(program CPU s, X server CPU s) over `seconds`; with `threads` (a list) the program's own
    threads' run time (ms) and wake-ups a second over the same time are appended to it, by name."""
    x = qb.Xvfb(screen)
    try:
        proc = subprocess.Popen(qb.pin(cmd), env=dict(env, DISPLAY=x.display), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            time.sleep(3)
            c0, x0, t0 = qb.tree_cpu_seconds(proc.pid), x.cpu_seconds(), thread_times(proc.pid)
            time.sleep(seconds)
            t1 = thread_times(proc.pid)
            if threads is not None:
                threads.append({k: ((ns - t0.get(k, (0, 0))[0]) / 1e6, (n - t0.get(k, (0, 0))[1]) / seconds)
                                for k, (ns, n) in t1.items()})
            return qb.tree_cpu_seconds(proc.pid) - c0, x.cpu_seconds() - x0
        finally:
            qb.stop(proc)
    finally:
        x.close()


def main():
    args = qb.arguments(__doc__, 20, float)
    if args is None:
        return 2
    qx, repeats, seconds = args
    base = qb.qx_program(sys.argv[4]) if len(sys.argv) > 4 else None
    players = {"QX": qx, **({"base": base} if base else {})}
    tmp = qb.temp_folder("qx-playback-bench-")
    try:
        clip_seconds = int(os.environ.get("QX_BENCH_CLIP_SECONDS", 0)) or int(seconds) + 10
        clip = qb.make_clip(tmp, seconds=clip_seconds)
        modes = {"1:1": "1920x1080x24", "scaled": "1024x600x24"}
        peers = ["mpv"] + (["VLC"] if qb.have_vlc() else [])
        res = {(p, m): [] for p in list(players) + peers for m in modes}
        per_thread = {(p, m): [] for p in players for m in modes}
        for i in range(repeats):
            for mode, screen in modes.items():
                # The player and its base take turns at going first: the run after a peer's
                # found the machine otherwise than the one after it.
                for name, program in (list(players.items()) if i % 2 == 0 else list(players.items())[::-1]):
                    env = qb.qx_env(tmp, "", f"{name}{i}{mode[0]}")
                    res[(name, mode)].append(measure([program, clip], env, seconds, screen, per_thread[(name, mode)]))
                env = qb.qx_env(tmp, "", f"{i}{mode[0]}")
                res[("mpv", mode)].append(
                    measure(qb.mpv_cmd(*PEER_WINDOW["mpv"][mode], clip), env, seconds, screen))
                if "VLC" in peers:
                    res[("VLC", mode)].append(measure(qb.vlc_cmd(*PEER_WINDOW["VLC"][mode], clip),
                                                      qb.vlc_env(tmp, f"{i}{mode[0]}"), seconds, screen))
        where = f"on cores {qb.CORES}" if qb.CORES else "on all cores"
        print(f"CPU s over {seconds:.0f} s of a {clip_seconds} s clip, medians of {repeats}, {where};"
              f" {qb.load_average()}")
        print(f"{'':7} {'':4} {'total':>7} {'program':>8} {'X server':>9}")
        total = {k: [a + b for a, b in v] for k, v in res.items()}
        for mode in modes:
            for p in list(players) + peers:
                v = res[(p, mode)]
                print(f"{mode:7} {p:4} {qb.median(total[(p, mode)]):7.2f} {qb.median(a for a, _ in v):8.2f}"
                      f" {qb.median(b for _, b in v):9.2f}")
            for name in players:
                for p in peers + (["base"] if name == "QX" and base else []):
                    print(f"{mode:7} ratio {name}/{p}: {qb.pair_ratio(total[(name, mode)], total[(p, mode)])}"
                          f"  (program alone {qb.pair_ratio([a for a, _ in res[(name, mode)]], [a for a, _ in res[(p, mode)]])})")
        # Where the player's own CPU goes: its threads (medians; ms over the measured time and
        # wake-ups a second), those that ran at least 5 ms.
        print(f"The player's threads, ms over {seconds:.0f} s / wake-ups a second (medians):")
        for (name, mode), runs in per_thread.items():
            names = sorted({k for r in runs for k in r}, key=lambda k: -qb.median(r.get(k, (0, 0))[0] for r in runs))
            cells = [f"{k} {qb.median(r.get(k, (0, 0))[0] for r in runs):.0f}/{qb.median(r.get(k, (0, 0))[1] for r in runs):.0f}"
                     for k in names if qb.median(r.get(k, (0, 0))[0] for r in runs) >= 5]
            print(f"{mode:7} {name:4} " + ", ".join(cells))
        print(qb.load_average())
        for mode in modes:
            qb.emit(f"Playback CPU, 720p {mode}, X server included (CPU s over {seconds:.0f} s, {where})", "s",
                    {p: total[(p, mode)] for p in list(players) + peers})
        return 0
    finally:
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
