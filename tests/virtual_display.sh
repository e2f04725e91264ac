# shellcheck shell=bash
# Sourced by the tests that need an X screen of their own.

xvfb_pid=
display=
# Where the server names its display; kept here so that a test stopped
# during the start still removes it.
display_file=

# start_virtual_display NAME LOG: starts one X server on a display it picks
# itself (so parallel runs cannot collide) and waits until the display
# answers; sets xvfb_pid and display. -noreset: a server that resets when its
# last client leaves refuses a program that connects during the reset.
start_virtual_display() {
  local name=$1 log=$2
  display_file=$(mktemp)
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 \
    3>"$display_file" >"$log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    if [ -z "$display" ] && [ -s "$display_file" ]; then
      display=:$(head -n 1 "$display_file")
    fi
    if [ -n "$display" ] && xdpyinfo -display "$display" >/dev/null 2>&1; then
      rm -f "$display_file"
      return 0
    fi
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
      echo "$name: the X server ended at start:" >&2
      sed 's/^/  /' "$log" >&2
      rm -f "$display_file"
      return 1
    fi
    sleep 0.1
  done
  echo "$name: the X server did not answer within 10 s" >&2
  rm -f "$display_file"
  return 1
}

stop_virtual_display() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  xvfb_pid=
  if [ -n "$display_file" ]; then
    rm -f "$display_file"
  fi
  display_file=
}
