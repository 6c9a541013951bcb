#!/usr/bin/env python3
"""Memory of the player while playing 720p, against mpv and VLC, in one run.

Usage: bench/process/memory.py BUILD_DIR [REPEATS] [SECONDS] [--cores=LIST]

Each program plays the same 20 s 1280x720 H.264 + AAC clip on its own Xvfb screen (QX with a
fresh data folder and audio output off; `mpv --vo=x11 --ao=null`; `cvlc --vout=xcb_x11
--aout=adummy`). With --cores=LIST (for example --cores=6,7) every program and its X server
run pinned to those processors: the engines size their decoder threads by the processors they
may use, so two cores and all cores give different figures. The resident size of the
whole process tree is sampled every 100 ms for SECONDS (default 8) from the start:
  - peak: the highest sample (and the kernel's high-water mark, VmHWM, summed over the tree);
  - steady: the median of the samples after the first 3 s.
At the end each libmpv engine is asked over its IPC socket (QX: libmpv's, through
QX_RENDERER_OPTIONS) how many frames it dropped, at the output and in the decoder, so that a
saving that costs smooth playback shows (VLC is not asked: "-1"). Prints the medians over the runs in MB, the ratios
QX / peer as the median of the per-run ratios (the goal: peak at most 1.0x mpv) and the dropped
frames. With QX_BENCH_BASE set to a second build folder, its player ("base") runs in turn with
them, so a change is measured before and after in one run. Where the build has them (built with
-DQX_BUILD_BENCH=ON), two floors run in turn too: `bench/mpv_floor` ("floor", a bare program
that plays the clip with the system's libmpv and its own X11 output) and `bench/qt_floor`
("Qt floor", a bare Qt widget program showing one empty window of the player's size): the
player links both libraries, so its memory is set against each and against their sum.
"""
import os
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qxbench as qb  # noqa: E402


def dropped_frames(path):
    """Frames the engine behind IPC socket `path` dropped, at the output and in the decoder."""
    try:
        with socket.socket(socket.AF_UNIX) as sock:
            sock.settimeout(5)
            sock.connect(path)
            return tuple(qb.mpv_ask(sock, ["get_property", name]).get("data") or 0
                         for name in ("frame-drop-count", "decoder-frame-drop-count"))
    except (OSError, ValueError):
        return (-1, -1)


def measure(cmd, env, seconds, ipc=None):
    x = qb.Xvfb()
    try:
        proc = subprocess.Popen(qb.pin(cmd), env=dict(env, DISPLAY=x.display), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            start = time.monotonic()
            samples, hwm = [], 0
            while time.monotonic() - start < seconds and proc.poll() is None:
                samples.append((time.monotonic() - start, qb.tree_rss_kb(proc.pid)))
                hwm = max(hwm, qb.tree_peak_rss_kb(proc.pid))
                time.sleep(0.1)
            steady = qb.median([kb for t, kb in samples if t >= 3] or [0])
            drops = dropped_frames(ipc) if ipc else (-1, -1)
            return max(kb for _, kb in samples) / 1024, hwm / 1024, steady / 1024, *drops
        finally:
            qb.stop(proc)
    finally:
        x.close()


def qx_run(qx, clip, tmp, tag, seconds):
    env = qb.qx_env(tmp, "", tag)
    ipc = os.path.join(tmp, f"engine-{tag}.sock")
    env["QX_RENDERER_OPTIONS"] += f" input-ipc-server={ipc}"
    return measure([qx, clip], env, seconds, ipc)


def main():
    args = qb.arguments(__doc__, 8, float)
    if args is None:
        return 2
    qx, repeats, seconds = args
    tmp = qb.temp_folder("qx-memory-bench-")
    try:
        clip = qb.make_clip(tmp)
        base = qb.base_program()
        peers = ["mpv"] + (["VLC"] if qb.have_vlc() else [])
        build = os.path.dirname(os.path.dirname(os.path.abspath(qx)))
        floors = {name: os.path.join(build, "bench", program)
                  for name, program in (("floor", "mpv_floor"), ("Qt floor", "qt_floor"))
                  if os.path.exists(os.path.join(build, "bench", program))}
        res = {"QX": [], **({"base": []} if base else {}), **{p: [] for p in peers}, **{f: [] for f in floors}}
        for i in range(repeats):
            res["QX"].append(qx_run(qx, clip, tmp, str(i), seconds))
            if base:
                res["base"].append(qx_run(base, clip, tmp, f"base{i}", seconds))
            ipc = os.path.join(tmp, f"mpv-{i}.sock")
            res["mpv"].append(measure(qb.mpv_cmd(f"--input-ipc-server={ipc}", clip), qb.qx_env(tmp, "", str(i)),
                                      seconds, ipc))
            if "VLC" in peers:
                res["VLC"].append(measure(qb.vlc_cmd(clip), qb.vlc_env(tmp, str(i)), seconds))
            for name, program in floors.items():
                res[name].append(measure([program] + ([clip] if name == "floor" else []),
                                         qb.qx_env(tmp, "", f"{name[0]}{i}"), seconds))
        med = {k: [qb.median(r[j] for r in v) for j in range(5)] for k, v in res.items()}
        print(f"{'':8} {'peak MB':>8} {'VmHWM MB':>9} {'steady MB':>10} {'dropped (output, decoder) per run':>34}")
        for k in res:
            drops = " ".join(f"{r[3]},{r[4]}" for r in res[k])
            print(f"{k:8} {med[k][0]:8.1f} {med[k][1]:9.1f} {med[k][2]:10.1f}   {drops}")
        col = lambda j, rows: [r[j] for r in rows]  # noqa: E731
        for k in [k for k in res if k not in peers and k not in floors]:
            for p in peers + list(floors):
                print(f"ratio {k}/{p} (median of the per-run ratios): "
                      f"peak {qb.pair_ratio(col(0, res[k]), col(0, res[p]))}, "
                      f"VmHWM {qb.pair_ratio(col(1, res[k]), col(1, res[p]))}, "
                      f"steady {qb.pair_ratio(col(2, res[k]), col(2, res[p]))}  (goal: peak <= 1.0)")
        if len(floors) == 2:
            both = [a + b for a, b in zip(col(0, res["floor"]), col(0, res["Qt floor"]))]
            print(f"ratio QX/(floor + Qt floor): peak {qb.pair_ratio(col(0, res['QX']), both)}"
                  " (libc, the C++ runtime and the X libraries are counted twice in the sum)")
        where = f"on cores {qb.CORES}" if qb.CORES else "on all cores"
        print(f"{where}; {qb.load_average()}")
        qb.emit(f"Memory playing 720p, peak ({where})", "MB", {k: col(0, v) for k, v in res.items()})
        qb.emit(f"Memory playing 720p, steady ({where})", "MB", {k: col(2, v) for k, v in res.items()})
        return 0
    finally:
        qb.remove(tmp)


if __name__ == "__main__":
    sys.exit(main())
