#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a given time, a few at once, then prints per
# target the runs, the coverage reached (edges "cov", features "ft") and what failed:
#   scripts/fuzz/run.sh [seconds per target, default 600] [targets at once, default 3] [target ...]
# Inputs that crash are left as crash-* in build-fuzz/work/<target>/; each becomes a test case.
set -uo pipefail
src=$(cd "$(dirname "$0")" && pwd)
secs=${1:-600}
parallel=${2:-3}
shift $(( $# > 2 ? 2 : $# ))
build=${FUZZ_BUILD_DIR:-$src/../../build-fuzz}
"$src/build.sh" "$build" >/dev/null || exit 1
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$src"/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
printf '%s\n' "${targets[@]}" |
  xargs -P "$parallel" -I{} sh -c "'$src/smoke.sh' '$build' {} $secs >/dev/null 2>&1; echo \$? > '$build/work/{}/status'"
printf '%-22s %12s %8s %8s  %s\n' target runs cov ft result
status=0
for t in "${targets[@]}"; do
  out="$build/work/$t/output.txt"
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out" | grep -o '[0-9]*$' | tail -1)
  done_line=$(grep -E '#[0-9]+[[:space:]]+(DONE|NEW|REDUCE|pulse|INITED)' "$out" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' <<<"$done_line" | grep -o '[0-9]*')
  ft=$(grep -o 'ft: [0-9]*' <<<"$done_line" | grep -o '[0-9]*')
  failed=$(cd "$build/work/$t" && ls crash-* leak-* timeout-* oom-* 2>/dev/null | tr '\n' ' ')
  result=ok
  if [ "$(cat "$build/work/$t/status" 2>/dev/null)" != 0 ]; then result="FAILED ${failed:-see $out}"; status=1; fi
  printf '%-22s %12s %8s %8s  %s\n' "$t" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$result"
done
exit $status
