#!/bin/bash
# xvfb-desktop.sh [--two-monitors XMONITORS] COMMAND...
# Runs COMMAND on an Xvfb desktop of its own: one 1280x800 screen, or with --two-monitors a
# primary 1280x800 monitor and a 1024x768 one to its right, made by the xmonitors helper.
# Xvfb picks a free display itself, so any number of these start side by side without racing
# for a display number.
set -u
size=1280x800x24
xmonitors=
if [ "${1:-}" = --two-monitors ]; then
  xmonitors=$2
  size=2304x800x24
  shift 2
fi
fifo=$(mktemp -u)
mkfifo "$fifo"
# Xvfb writes its display number once it accepts connections.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "$size" 3>"$fifo" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -f "$fifo"' EXIT
read -r -t 20 n <"$fifo" || { echo "Xvfb did not start" >&2; exit 1; }
if [ -n "$xmonitors" ]; then
  DISPLAY=:$n "$xmonitors" Left 1280x800+0+0 Right 1024x768+1280+0 || { echo "two-monitor desktop not made" >&2; exit 1; }
fi
DISPLAY=:$n "$@"
