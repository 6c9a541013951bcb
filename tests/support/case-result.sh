#!/bin/bash
# case-result.sh RESULTS PROGRAM CASE
# Reports one case of a suite that case-batch.sh ran: its outcome, and on failure its part of the
# suite's output. A case the suite's run did not reach (it crashed or hung) runs on its own.
set -u
results=$1 program=$2 case=$3
f=$results/${case//\//\~}
fresh() { [ -e "$1" ] && [ "$1" -nt "$program" ]; }
if fresh "$f.passed"; then
  echo "[       OK ] $case (run with its suite: $results/output.log)"
  exit 0
elif fresh "$f.skipped"; then
  cat "$f.skipped"
  echo "[  SKIPPED ] $case"
  exit 0
elif fresh "$f.failed"; then
  awk -v run="[ RUN      ] $case" -v end="[  FAILED  ] $case (" \
    '$0 == run { on = 1 } on { print } on && index($0, end) == 1 { exit }' "$results/output.log"
  exit 1
fi
exec "$program" --gtest_filter="$case" --gtest_also_run_disabled_tests
