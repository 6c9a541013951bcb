#!/usr/bin/env bash
# Sets up, builds and runs every test: ./test.sh [ctest arguments, e.g. -L subtitles]
# Ends with the wall and CPU time of each step.
set -euo pipefail
cd "$(dirname "$0")"

# CPU seconds used so far by this script's finished children (user + system).
child_cpu() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.0f", ($16 + $17) / hz }' /proc/$$/stat; }
summary=()
step() {
  local name=$1 start=$SECONDS cpu0 status=0
  shift
  cpu0=$(child_cpu)
  "$@" || status=$?
  summary+=("$(printf '%-6s wall %4ss  cpu %5ss' "$name" $((SECONDS - start)) $(($(child_cpu) - cpu0)))")
  return $status
}
report() { printf 'time: %s\n' "${summary[@]}"; }
trap report EXIT

step setup scripts/setup
step build scripts/build
# What the build wrote reaches the disk first: the first tests would otherwise time the player's
# exits and saves against the write-back of the build's output.
step flush sync
# Tests wait on the X server and the player part of the time, so a few more run than there are cores.
step tests bash -c 'cd build && ctest --output-on-failure -j "$(( $(nproc) + 2 ))" "$@"' ctest "$@"
