#!/usr/bin/env bash
# Sets up, builds and runs every test: ./test.sh [ctest arguments, e.g. -L subtitles]
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup
scripts/build
cd build
exec ctest --output-on-failure -j "$(nproc)" "$@"
