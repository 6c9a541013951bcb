#!/bin/bash
# xvfb-two-monitors.sh XMONITORS COMMAND...
# Runs COMMAND on its own Xvfb desktop of two side-by-side monitors: a primary 1280x800 and a
# 1024x768 one to its right, made by the xmonitors helper.
set -u
xmonitors=$1
shift
fifo=$(mktemp -u)
mkfifo "$fifo"
# Xvfb picks a free display itself and writes its number once it accepts connections.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 2304x800x24 3>"$fifo" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -f "$fifo"' EXIT
read -r -t 20 n <"$fifo" || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=:$n "$xmonitors" Left 1280x800+0+0 Right 1024x768+1280+0 || { echo "two-monitor desktop not made" >&2; exit 1; }
DISPLAY=:$n "$@"
