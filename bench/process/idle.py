#!/usr/bin/env python3
"""CPU of the player while idle, against mpv and VLC, in one run.

Usage: bench/process/idle.py BUILD_DIR [REPEATS] [SECONDS]

Two states, each on a fresh Xvfb screen, each program measured as its whole process tree:
  - no file: `QX` without arguments; `mpv --idle=yes --force-window=yes`; `cvlc` without a
    file (VLC shows no window then);
  - paused: the 720p clip opened and paused (QX: its Pause key "V" after 3 s, then 12 s for its
    pause message to go and its ticks to find nothing to do: with 6 s, the first 2-3 s measured
    still had the position tick running on a loaded machine; mpv: --pause, VLC: --start-paused,
    which start paused and so are measured after the 3 s that every program settles).
After 3 s to settle, the share of one core used over SECONDS (default 10) is read from /proc
(in 10 ms ticks, and exactly from the scheduler's per-thread run times: "exact", also for the
program's X server),
and the wake-ups per second (context switches) of the main thread and of all threads (counted
per thread: a thread that starts meanwhile counts from 0, one that ends is left out), with the
main thread's exact share and its run time per wake-up (what one turn of an idle clock costs),
and for QX the wake-ups and exact share of each of its threads (by name).
Every program runs with a private HOME. With QX_BENCH_BASE set to a second build folder, its
player ("QX base") runs in turn with the others, so a change is measured before and after in
one run. Prints the medians in percent of a core and in
wake-ups, and the ratios QX / peer (goal: QX at most mpv's CPU, at most 1 main-thread wake-up
a second; the peers often sit at 0, so a ratio may be undefined). The headline counts each
program with its X server: what a program puts on the screen costs the X server CPU too.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qxbench as qb  # noqa: E402


def run_times(root):
    """Time on a processor so far of every thread of a process tree, by (process, thread), in
    nanoseconds (the scheduler's own count, /proc/.../schedstat: exact, where the CPU seconds of
    /proc/.../stat are sampled in 10 ms ticks and a thread that runs a millisecond a second
    shows as 0 or 1 % of a core by chance)."""
    out = {}
    for pid in qb.tree_pids(root):
        try:
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tids:
            try:
                with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                    out[(pid, int(tid))] = int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                continue
    return out


def thread_name(pid, tid):
    try:
        with open(f"/proc/{pid}/task/{tid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def per_thread(w0, w1, r0, r1, seconds):
    """Wake-ups a second and exact share (percent of a core) of each thread that woke or ran
    between two readings, by thread name (threads of one name added; ended threads left out)."""
    out = {}
    for key, n in w1.items():
        wakes = max(0, n - w0.get(key, 0)) / seconds
        share = 100.0 * max(0, r1.get(key, 0) - r0.get(key, 0)) / 1e9 / seconds
        if wakes > 0 or share > 0:
            name = "main" if key[0] == key[1] else thread_name(*key)
            w, c = out.get(name, (0.0, 0.0))
            out[name] = (w + wakes, c + share)
    return out


def measure(cmd, env, seconds, pause_key=None, window=True):
    x = qb.Xvfb()
    try:
        env = dict(env, DISPLAY=x.display)
        proc = subprocess.Popen(qb.pin(cmd), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            win = qb.window_of(proc.pid, x.display) if window else 0
            time.sleep(3)
            if pause_key:
                qb.key(x.display, win, pause_key)
            if pause_key:
                time.sleep(12)
            w0, r0, x0 = qb.tree_switches(proc.pid), run_times(proc.pid), run_times(x.proc.pid)
            share = qb.idle_share(proc.pid, seconds)
            w1, r1, x1 = qb.tree_switches(proc.pid), run_times(proc.pid), run_times(x.proc.pid)
            # Over the seconds idle_share slept (within a few milliseconds): the program's exact
            # share and that of its X server, which draws what the program puts on the screen.
            # And the main thread's own exact share: with its wake-ups, what each one costs.
            main = (proc.pid, proc.pid)
            return share + (100.0 * qb.switches_between(r0, r1) / 1e9 / seconds,
                            100.0 * qb.switches_between(x0, x1) / 1e9 / seconds,
                            100.0 * max(0, r1.get(main, 0) - r0.get(main, 0)) / 1e9 / seconds,
                            per_thread(w0, w1, r0, r1, seconds))
        finally:
            qb.stop(proc)
    finally:
        x.close()


def main():
    args = qb.arguments(__doc__, 10, float)
    if args is None:
        return 2
    qx, repeats, seconds = args
    base = qb.base_program()
    tmp = qb.temp_folder("qx-idle-bench-")
    try:
        clip = qb.make_clip(tmp)
        peers = ["mpv"] + (["VLC"] if qb.have_vlc() else [])
        players = ["QX"] + (["QX base"] if base else [])
        res = {f"{p} {s}": [] for s in ("no file", "paused") for p in players + peers}
        for i in range(repeats):
            env = qb.qx_env(tmp, "", f"{i}a")
            res["QX no file"].append(measure([qx], env, seconds))
            if base:
                res["QX base no file"].append(measure([base], qb.qx_env(tmp, "", f"{i}c"), seconds))
            res["mpv no file"].append(measure(qb.mpv_cmd("--idle=yes", "--force-window=yes"), env, seconds))
            if "VLC" in peers:
                res["VLC no file"].append(measure(qb.vlc_cmd(), qb.vlc_env(tmp, f"{i}a"), seconds, window=False))
            env = qb.qx_env(tmp, "", f"{i}b")
            res["QX paused"].append(measure([qx, clip], env, seconds, pause_key="v"))
            if base:
                res["QX base paused"].append(measure([base, clip], qb.qx_env(tmp, "", f"{i}d"), seconds,
                                                     pause_key="v"))
            res["mpv paused"].append(measure(qb.mpv_cmd("--pause", clip), env, seconds))
            if "VLC" in peers:
                res["VLC paused"].append(measure(qb.vlc_cmd("--start-paused", clip), qb.vlc_env(tmp, f"{i}b"),
                                                 seconds))
        med = {k: [qb.median(r[j] for r in v) for j in range(6)] for k, v in res.items()}
        print(f"medians of {repeats} runs of {seconds:.0f} s; {qb.load_average()}")
        print(f"{'':17} {'% of a core':>11} {'exact %':>8} {'X server %':>10} {'main wakes/s':>13} {'all wakes/s':>12}"
              f" {'main exact %':>13} {'ms/main wake':>13}")
        for k, (cpu, main_wakes, all_wakes, exact, xserver, main) in med.items():
            per_wake = f"{10.0 * main / main_wakes:13.2f}" if main_wakes > 0 else f"{'-':>13}"
            print(f"{k:17} {cpu:11.2f} {exact:8.3f} {xserver:10.3f} {main_wakes:13.1f} {all_wakes:12.1f}"
                  f" {main:13.3f} {per_wake}"
                  f"   (CPU runs: {', '.join(f'{r[0]:.2f}' for r in res[k])};"
                  f" exact: {', '.join(f'{r[3]:.3f}' for r in res[k])})")
        # Where the wake-ups and the time go, thread by thread (medians; a thread missing from a
        # run counts 0 there).
        for k in [k for k in res if k.startswith("QX")]:
            names = sorted({n for r in res[k] for n in r[6]})
            rows = [(n, qb.median(r[6].get(n, (0, 0))[0] for r in res[k]),
                     qb.median(r[6].get(n, (0, 0))[1] for r in res[k])) for n in names]
            print(f"{k} by thread (wakes/s, exact %): "
                  + ", ".join(f"{n} {w:.1f} {c:.3f}" for n, w, c in sorted(rows, key=lambda r: -r[2])))
        # The headline: the program and its X server, whose CPU the program's puts cost.
        for state in ("no file", "paused"):
            q = med["QX " + state]
            for p in (["QX base"] if base else []) + peers:
                m = med[f"{p} {state}"]
                print(f"headline {state}, QX + its X server against {p} + its X server:"
                      f" {q[3] + q[4]:.3f} % against {m[3] + m[4]:.3f} %, ratio {qb.ratio(q[3] + q[4], m[3] + m[4])}"
                      f" (per repeat {qb.pair_ratio(*([r[3] + r[4] for r in res[k]] for k in ('QX ' + state, p + ' ' + state)))})")
        for state in ("no file", "paused"):
            q = med["QX " + state]
            if base:
                b = med["QX base " + state]
                print(f"QX now/base {state}: CPU {qb.ratio(q[0], b[0])} (exact {qb.ratio(q[3], b[3])}),"
                      f" main-thread wakes {q[1]:.1f} against {b[1]:.1f}")
            for p in peers:
                m = med[f"{p} {state}"]
                print(f"ratio QX/{p} {state}: CPU {qb.ratio(q[0], m[0])} (exact {qb.ratio(q[3], m[3])},"
                      f" with the X server {qb.ratio(q[3] + q[4], m[3] + m[4])}),"
                      f" main-thread wakes {qb.ratio(q[1], m[1])},"
                      f" all wakes {qb.ratio(q[2], m[2])}  (QX {q[0]:.2f} %, {q[1]:.1f} main wakes/s;"
                      f" goal: CPU <= mpv's, <= 1 main wake/s)")
        print(qb.load_average())
        sides = players + peers
        for state in ("no file", "paused"):
            qb.emit(f"Idle CPU {state}, with its X server (% of a core, exact, {seconds:.0f} s)", "%",
                    {p.replace("QX base", "base"): [r[3] + r[4] for r in res[f"{p} {state}"]] for p in sides})
            qb.emit(f"Main-thread wake-ups a second, {state}", "/s",
                    {p.replace("QX base", "base"): [r[1] for r in res[f"{p} {state}"]] for p in sides})
        return 0
    finally:
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
