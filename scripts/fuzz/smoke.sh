#!/usr/bin/env bash
# Runs one fuzz target on a copy of its checked-in corpus for a bounded time; fails when the
# target crashes, leaks, times out or runs out of memory on any input:
#   scripts/fuzz/smoke.sh <build folder> <target> [seconds, default 20] [work folder]
# With 0 seconds it only replays every checked-in input once (the test suite's regression run).
# QX_FUZZ_TIMEOUT sets the seconds one input may take (default 10); raise it on a loaded machine,
# where a starved process can pass 10 s on an input that takes milliseconds alone.
# Inputs that fail are left in the work folder (crash-*, timeout-*, ...) and named in the output.
set -uo pipefail
src=$(cd "$(dirname "$0")" && pwd)
build=$1 target=$2 secs=${3:-20}
work=${4:-$build/work/$target}
rm -rf "$work"
mkdir -p "$work/corpus"
# The readers' scratch files, in memory where possible; removed even when the target crashed.
scratch=$(mktemp -d "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/qxfuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export QX_FUZZ_SCRATCH=$scratch
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
if [ "$secs" = 0 ]; then
  run=(-runs=0 "$src/corpus/$target")
else
  run=("$work/corpus" "$src/corpus/$target" -max_total_time="$secs")
fi
"$build/$target" "${run[@]}" -timeout="${QX_FUZZ_TIMEOUT:-10}" \
  -rss_limit_mb=2048 -malloc_limit_mb=1024 -max_len=65536 -print_final_stats=1 \
  -artifact_prefix="$work/" >"$work/output.txt" 2>&1
status=$?
grep -E '^(stat::|#[0-9]+[[:space:]]+DONE|INFO: (seed|Loaded))' "$work/output.txt" | tail -8
if [ $status -ne 0 ]; then
  tail -60 "$work/output.txt"
  ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* 2>/dev/null
  exit 1
fi
