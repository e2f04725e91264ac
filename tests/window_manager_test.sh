#!/usr/bin/env bash
# Runs a Qt test on a virtual X screen under a real window manager
# (openbox), as an operator's desktop runs the programs.
# Usage: window_manager_test.sh <test program> [test arguments]
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 <test program> [arguments]" >&2
  exit 2
fi
program=$1
shift

for tool in Xvfb openbox xdpyinfo xprop wmctrl xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "window_manager_test: $tool is missing (scripts/setup.sh installs it)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
xvfb_pid=
wm_pid=
finish() {
  for p in $wm_pid $xvfb_pid; do
    if kill -0 "$p" 2>/dev/null; then
      kill "$p" 2>/dev/null || true
      wait "$p" 2>/dev/null || true
    fi
  done
  rm -rf "$work"
}
trap finish EXIT

# The server picks a free display itself and names it once it takes
# connections; -noreset keeps it from resetting when the last client goes.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 \
  3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "window_manager_test: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$work/display")"
if ! timeout 10 xdpyinfo >/dev/null 2>&1; then
  echo "window_manager_test: display $DISPLAY does not answer" >&2
  exit 1
fi

# Openbox keeps its settings and cache under the home folder.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
# The manager is ready once it has announced itself on the root window.
ready=no
for _ in $(seq 1 100); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    ready=yes
    break
  fi
  kill -0 "$wm_pid" 2>/dev/null || break
  sleep 0.1
done
if [ "$ready" != yes ]; then
  echo "window_manager_test: openbox did not start" >&2
  cat "$work/openbox.log" >&2
  exit 1
fi

export QT_QPA_PLATFORM=xcb
status=0
"$program" "$@" || status=$?
exit "$status"
