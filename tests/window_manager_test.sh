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

# shellcheck source=tests/virtual_display.sh
. "$(dirname "$0")/virtual_display.sh"
work=$(mktemp -d)
wm_pid=
# shellcheck disable=SC2317 # reached through the EXIT trap
finish() {
  if [ -n "$wm_pid" ] && kill -0 "$wm_pid" 2>/dev/null; then
    kill "$wm_pid" 2>/dev/null || true
    wait "$wm_pid" 2>/dev/null || true
  fi
  stop_virtual_display
  rm -rf "$work"
}
trap finish EXIT

start_virtual_display window_manager_test "$work/xvfb.log" || exit 1
export DISPLAY=$display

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
