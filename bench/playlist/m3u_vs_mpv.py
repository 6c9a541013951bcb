#!/usr/bin/env python3
"""Reading a 100,000-entry M3U: the player's reader against the mpv program loading the same list.

Makes a folder of 100,000 empty ".mp3" files and an M3U naming them (relative paths with
#EXTINF titles), then measures, five times each:
  - ours: bench/playlist_bench --benchmark_filter=ReadM3U100k (the list read into a playlist,
    every entry checked and added), the benchmark's own per-read time;
  - mpv: `mpv --vo=null --ao=null --idle=no --playlist-start=99999 big.m3u`, the whole process:
    it reads the list whole and then tries only its last (empty) entry.
Prints the medians and the ratio ours / mpv (below 1.0: ours is faster).

  bench/playlist/m3u_vs_mpv.py <build folder>
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    bench = os.path.join(build, "bench", "playlist_bench")
    if not os.path.exists(bench):
        sys.exit("build with -DQX_BUILD_BENCH=ON first: " + bench)
    work = tempfile.mkdtemp(prefix="m3u-bench-", dir="/dev/shm" if os.access("/dev/shm", os.W_OK) else None)
    try:
        os.makedirs(os.path.join(work, "music"))
        lines = ["#EXTM3U"]
        for i in range(100000):
            name = "music/Song %06d.mp3" % i
            open(os.path.join(work, name), "wb").close()
            lines += ["#EXTINF:180,Artist - Song %d" % i, name]
        m3u = os.path.join(work, "big.m3u")
        with open(m3u, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")

        # A private HOME: nothing of either program lands in the real one.
        home = os.path.join(work, "home")
        os.makedirs(home)
        env = dict(os.environ, QX_BENCH_M3U=m3u, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"))
        out = subprocess.run([bench, "--benchmark_filter=ReadM3U100k", "--benchmark_repetitions=5",
                              "--benchmark_format=json"], env=env, capture_output=True, check=True, text=True)
        runs = [b for b in json.loads(out.stdout)["benchmarks"] if b.get("run_type") == "iteration"]
        ours = statistics.median(b["real_time"] for b in runs) / 1000.0  # ms -> s

        times = []
        for _ in range(5):
            t = time.monotonic()
            subprocess.run(["mpv", "--no-config", "--vo=null", "--ao=null", "--idle=no", "--really-quiet",
                            "--playlist-start=99999", m3u], env=env, check=False)
            times.append(time.monotonic() - t)
        theirs = statistics.median(times)
        print("reading a 100,000-entry M3U: ours %.3f s, mpv %.3f s, ratio ours/mpv %.2f" % (ours, theirs, ours / theirs))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
