#!/bin/bash
# xvfb-desktop.sh [--two-monitors XMONITORS] [--window-manager] COMMAND...
# Runs COMMAND on an Xvfb desktop of its own: one 1280x800 screen, or with --two-monitors a
# primary 1280x800 monitor and a 1024x768 one to its right, made by the xmonitors helper.
# --window-manager: openbox manages the desktop's windows; COMMAND starts once openbox has
# announced itself on the root window (_NET_SUPPORTING_WM_CHECK).
# Xvfb picks a free display itself, so any number of these start side by side without racing
# for a display number (with -displayfd it takes the first display whose socket it can bind,
# and makes no lock file).
# Each start waits for its event: Xvfb writes its display number once it accepts connections,
# and openbox's announcement is reported by `xprop -spy` as it is made. Neither wait has a bound
# of its own: on a loaded machine a start takes many times its usual second (Xvfb loads the
# software OpenGL driver and compiles its keymap), and the test's own hang guard bounds the
# whole run. A start that fails says so with the server's or the manager's own messages; one
# that is slow says so every 30 s and waits on.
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
work=$(mktemp -d /tmp/xvfb-desktop.XXXXXX) || exit 1
server=
manager=
spy=
cleanup() {
  [ -n "$spy" ] && kill "$spy" 2>/dev/null
  [ -n "$manager" ] && { kill "$manager" 2>/dev/null; wait "$manager" 2>/dev/null; }
  if [ -n "$server" ]; then
    # A server that ended under the command is told, with what it said.
    kill -0 "$server" 2>/dev/null || told "Xvfb ended while the command ran" "$work/xvfb.log"
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
# told MESSAGE LOG: MESSAGE and the program's own lines in LOG, on standard error.
told() {
  echo "xvfb-desktop: $1" >&2
  if [ -s "$2" ]; then
    echo "--- its own output:" >&2
    cat "$2" >&2
    echo "---" >&2
  fi
}
load() { cut -d' ' -f1-3 /proc/loadavg 2>/dev/null; }

mkfifo "$work/display" || exit 1
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "$size" 3>"$work/display" >/dev/null 2>"$work/xvfb.log" &
server=$!
# The reading end stays open until the number came: a reader that gave up would make the
# server's write of it fail, and the server end.
exec 4<"$work/display"
n=
waited=0
while :; do
  part=
  read -r -t 30 part <&4
  rc=$?
  n+=$part  # what came before a timeout is kept by read
  [ $rc -eq 0 ] && break
  if [ $rc -le 128 ]; then
    wait "$server"
    code=$?
    server=
    told "Xvfb did not start: it ended (code $code) without taking a display" "$work/xvfb.log"
    exit 1
  fi
  waited=$((waited + 30))
  echo "xvfb-desktop: Xvfb has not taken a display after ${waited} s (load $(load)); waiting on" >&2
done
exec 4<&-

if [ -n "$xmonitors" ]; then
  DISPLAY=:$n "$xmonitors" Left 1280x800+0+0 Right 1024x768+1280+0 || { echo "two-monitor desktop not made" >&2; exit 1; }
fi
if [ -n "$wm" ]; then
  command -v openbox >/dev/null || { echo "openbox is not installed (scripts/setup installs it)" >&2; exit 1; }
  # The root window's check property as it changes, from before openbox starts: openbox sets
  # it once it manages the screen. xprop prints the value it found before it asks for changes:
  # the once-a-second look below covers a change in between.
  exec 5< <(exec env DISPLAY=:$n xprop -root -spy _NET_SUPPORTING_WM_CHECK 2>&1)
  spy=$!
  read -r line <&5
  DISPLAY=:$n openbox --sm-disable >/dev/null 2>"$work/openbox.log" &
  manager=$!
  started=$SECONDS
  said=0
  while :; do
    # A line of xprop as it comes; each second without one, whether openbox still runs.
    line=
    read -r -t 1 line <&5
    rc=$?
    case "$line" in *'window id'*) break ;; esac
    if [ $rc -ne 0 ] && [ $rc -le 128 ]; then
      told "openbox did not take the screen: the root window's watch (xprop) ended" "$work/openbox.log"
      exit 1
    fi
    DISPLAY=:$n xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    if ! kill -0 "$manager" 2>/dev/null; then
      wait "$manager"
      code=$?
      manager=
      told "openbox ended at its start (code $code)" "$work/openbox.log"
      exit 1
    fi
    if [ $((SECONDS - started)) -ge $((said + 30)) ]; then
      said=$((said + 30))
      echo "xvfb-desktop: openbox has not taken the screen after ${said} s (load $(load)); waiting on" >&2
    fi
  done
  kill "$spy" 2>/dev/null
  spy=
  exec 5<&-
fi
DISPLAY=:$n "$@"
