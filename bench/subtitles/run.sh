#!/usr/bin/env bash
# Reads a 5,000-cue SubRip file and writes it as ASS: our converter against ffmpeg on the same
# file, whole processes, alternating, in one run. Prints the mean times and the ratio.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_BENCH=ON >/dev/null
cmake --build build-bench --target subs_convert subs_bench >/dev/null
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
export HOME="$work"  # a private HOME: nothing lands in the real one
python3 - "$work/in.srt" <<'PY'
import sys
def t(ms):
    return "%02d:%02d:%02d,%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)
with open(sys.argv[1], "w", newline="\r\n") as f:
    for i in range(5000):
        s = i * 2000
        f.write(f"{i+1}\n{t(s)} --> {t(s+1500)}\nLine number {i} of the test\n<i>second line</i>\n\n")
PY
runs=${RUNS:-20}
now() { date +%s.%N; }
ours=0; theirs=0
for i in $(seq "$runs"); do
  a=$(now); build-bench/bench/subs_convert "$work/in.srt" "$work/ours.ass"; b=$(now)
  ffmpeg -hide_banner -loglevel error -y -i "$work/in.srt" "$work/ff.ass"; c=$(now)
  ours=$(echo "$ours + $b - $a" | bc -l); theirs=$(echo "$theirs + $c - $b" | bc -l)
done
printf 'subs_convert mean: %.1f ms\n' "$(echo "$ours * 1000 / $runs" | bc -l)"
printf 'ffmpeg mean:       %.1f ms\n' "$(echo "$theirs * 1000 / $runs" | bc -l)"
printf 'ratio ffmpeg/ours: %.2f (above 1: ours is faster)\n' "$(echo "$theirs / $ours" | bc -l)"
build-bench/bench/subs_bench --benchmark_min_time=0.5 2>/dev/null | tail -n 2
