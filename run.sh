#!/usr/bin/env bash
# Sets up, builds and starts the player: ./run.sh [media file]
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup
scripts/build
exec build/bin/QX "$@"
