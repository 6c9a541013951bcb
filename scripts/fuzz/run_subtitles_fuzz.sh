#!/usr/bin/env bash
# Builds the subtitle fuzz target with clang (libFuzzer + AddressSanitizer) and runs it for a
# bounded time: scripts/fuzz/run_subtitles_fuzz.sh [seconds, default 60]
set -euo pipefail
cd "$(dirname "$0")/../.."
secs=${1:-60}
out=build-fuzz/subtitles
mkdir -p "$out/corpus" "$out/crashes"
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address -I. \
  $(pkg-config --cflags Qt6Core) \
  scripts/fuzz/subtitles_fuzz.cpp subtitles/SubsFile.cpp subtitles/SubsFuncs.cpp \
  subtitles/SubsRead.cpp platform/Files.cpp \
  $(pkg-config --libs Qt6Core) -o "$out/subtitles_fuzz"
# Seeds: one file of each format.
printf '1\r\n00:00:01,000 --> 00:00:02,000\r\nHi\r\n' > "$out/corpus/seed.srt"
printf 'Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,x\\Ny\n' > "$out/corpus/seed.ass"
printf 'Dialogue: Marked=0,0:00:01.00,0:00:02.00,Default,NTP,0,0,0,!Effect,x\n' > "$out/corpus/seed.ssa"
printf '<SAMI><BODY><SYNC START=1000><P>Hi<br>there\n<SYNC START=2000><P>&nbsp;</BODY></SAMI>\n' > "$out/corpus/seed.smi"
"$out/subtitles_fuzz" -max_total_time="$secs" -max_len=65536 -rss_limit_mb=2048 \
  -artifact_prefix="$out/crashes/" "$out/corpus"
