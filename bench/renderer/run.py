#!/usr/bin/env python3
"""Whole-process timings of the renderer library against the mpv program, in one run.

Usage: bench/renderer/run.py BUILD_DIR [REPEATS]

Makes a 10 s 1280x720 H.264 + AAC clip with ffmpeg, then for each side (our library driven by
bench/renderer_harness, and `mpv`) measures, with the null video and audio outputs on both:
  - start to first frame: process start until the first frame is out and the process ended
    (harness: open, which returns after the first frame; mpv: --frames=1), on the clip's
    video alone;
  - CPU seconds (user + system) to play the whole clip in real time.
Prints the medians and the ratios ours / mpv (below 1.0: ours is cheaper).
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process"))
import qxbench as qb  # noqa: E402


def run(cmd, env=None):
    """Wall seconds and CPU seconds of one run that must succeed."""
    r = qb.timed_run(cmd, env)
    if r.returncode != 0:
        raise subprocess.CalledProcessError(r.returncode, cmd)
    return r.wall_ms / 1000, r.cpu_s


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = os.path.abspath(sys.argv[1])
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    lib = os.path.join(build, "bin", "libKMRenderer.so")
    harness = os.path.join(build, "bench", "renderer_harness")
    for path in (lib, harness):
        if not os.path.exists(path):
            print(f"missing {path}: build with -DQX_BUILD_BENCH=ON and the renderer_harness target")
            return 1
    tmp = qb.temp_folder("qx-renderer-bench-")
    try:
        return measure(tmp, lib, harness, repeats)
    finally:
        qb.remove(tmp)


def measure(tmp, lib, harness, repeats):
    clip = qb.make_clip(tmp, 1280, 720, 10, name="clip720.mkv", source="testsrc2", rate=30)
    # The first-frame run uses the clip without its audio: mpv's --frames=1 would otherwise
    # also wait for the audio output to drain before it exits.
    silent = os.path.join(tmp, "clip720-video.mkv")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", clip, "-an", "-c", "copy", silent], check=True)
    # A private HOME: nothing of either side lands in the real one.
    home = os.path.join(tmp, "home")
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, QX_RENDERER_OPTIONS="ao=null", HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"))
    # mpv with the options the library runs with (no scripts, no on-screen controller).
    mpv = ["mpv", "--no-config", "--really-quiet", "--vo=null", "--ao=null", "--load-scripts=no",
           "--osc=no", "--ytdl=no", "--audio-display=no"]
    sides = {
        "ours": {"first": [harness, lib, "first-frame", silent], "play": [harness, lib, "play", clip]},
        "mpv": {"first": mpv + ["--frames=1", silent], "play": mpv + [clip]},
    }
    results = {name: {"first": [], "play": []} for name in sides}
    # Warm the file cache and the dynamic loader once per side.
    for name, cmds in sides.items():
        run(cmds["first"], env)
    for _ in range(repeats):
        for name, cmds in sides.items():
            results[name]["first"].append(run(cmds["first"], env)[0])
    for _ in range(max(1, repeats // 2)):
        for name, cmds in sides.items():
            results[name]["play"].append(run(cmds["play"], env)[1])
    med = {n: {k: qb.median(v) for k, v in r.items()} for n, r in results.items()}
    print(f"clip: 10 s 1280x720 H.264/AAC, null outputs, {repeats} repeats (median)")
    print(f"{'':28}{'ours':>10}{'mpv':>10}{'ratio':>8}")
    print(f"{'start to first frame (s)':28}{med['ours']['first']:10.3f}{med['mpv']['first']:10.3f}"
          f"{med['ours']['first'] / med['mpv']['first']:8.2f}")
    print(f"{'CPU to play the clip (s)':28}{med['ours']['play']:10.3f}{med['mpv']['play']:10.3f}"
          f"{med['ours']['play'] / med['mpv']['play']:8.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
