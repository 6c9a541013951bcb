#!/bin/bash
# case-batch.sh RESULTS PROGRAM FILTER SECONDS
# Runs the cases of FILTER (one suite) in one process, leaving each case's outcome in RESULTS for
# case-result.sh, and the program's output in RESULTS/output.log. Always succeeds: the cases
# report, each under its own name. A run longer than SECONDS is ended; the cases it did not
# reach then run on their own.
set -u
results=$1 program=$2 filter=$3 seconds=$4
rm -rf "$results"
mkdir -p "$results"
QX_CASE_RESULTS=$results timeout -k 5 "$seconds" "$program" --gtest_filter="$filter" \
  --gtest_also_run_disabled_tests >"$results/output.log" 2>&1
status=$?
grep -E '^\[ +(OK|FAILED|SKIPPED) +\] .* \([0-9]+ ms\)$' "$results/output.log"
[ $status -eq 124 ] && echo "ended after $seconds s; the cases not reached run on their own"
exit 0
