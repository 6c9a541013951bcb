#!/bin/bash
# xvfb-desktop.sh [--two-monitors XMONITORS] [--window-manager] COMMAND...
# Runs COMMAND on an Xvfb desktop of its own: one 1280x800 screen, or with --two-monitors a
# primary 1280x800 monitor and a 1024x768 one to its right, made by the xmonitors helper.
# --window-manager: openbox manages the desktop's windows; COMMAND starts once openbox has
# announced itself on the root window (_NET_SUPPORTING_WM_CHECK).
# Xvfb picks a free display itself, so any number of these start side by side without racing
# for a display number.
set -u
size=1280x800x24
xmonitors=
wm=
while :; do
  case "${1:-}" in
    --two-monitors) xmonitors=$2; size=2304x800x24; shift 2 ;;
    --window-manager) wm=1; shift ;;
    *) break ;;
  esac
done
fifo=$(mktemp -u)
mkfifo "$fifo"
# Xvfb writes its display number once it accepts connections.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "$size" 3>"$fifo" >/dev/null 2>&1 &
server=$!
manager=
cleanup() {
  [ -n "$manager" ] && { kill "$manager" 2>/dev/null; wait "$manager" 2>/dev/null; }
  kill $server 2>/dev/null; wait $server 2>/dev/null; rm -f "$fifo"
}
trap cleanup EXIT
read -r -t 20 n <"$fifo" || { echo "Xvfb did not start" >&2; exit 1; }
if [ -n "$xmonitors" ]; then
  DISPLAY=:$n "$xmonitors" Left 1280x800+0+0 Right 1024x768+1280+0 || { echo "two-monitor desktop not made" >&2; exit 1; }
fi
if [ -n "$wm" ]; then
  command -v openbox >/dev/null || { echo "openbox is not installed (scripts/setup installs it)" >&2; exit 1; }
  DISPLAY=:$n openbox --sm-disable >/dev/null 2>&1 &
  manager=$!
  # openbox sets the check window on the root once it manages the screen.
  for _ in $(seq 200); do
    DISPLAY=:$n xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$manager" 2>/dev/null || { echo "openbox ended at its start" >&2; exit 1; }
    sleep 0.1
  done
  DISPLAY=:$n xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    { echo "openbox did not take the screen" >&2; exit 1; }
fi
DISPLAY=:$n "$@"
