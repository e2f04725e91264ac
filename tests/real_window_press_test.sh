#!/usr/bin/env bash
# Starts the program on a virtual X screen with a session bus of its own and
# the accessibility bus, then runs a driver on it that works the window as an
# operator or an assistive tool does. Given a button name, the driver presses
# it through the accessibility interface: the press must be answered at once
# while the file dialog it opens is on screen. Given a driver (a .py file),
# that one runs with the program's process id and the arguments after it.
# Usage: real_window_press_test.sh <program> <button name>
#        real_window_press_test.sh <program> <driver.py> [driver arguments]
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 <program> <button name> | <program> <driver.py> [arguments]" >&2
  exit 2
fi
program=$1
if [[ $2 == *.py ]]; then
  driver=("$2" "${@:3}")
  done_message="ok: $(basename "$2") passed"
else
  driver=("$(dirname "$0")/press_driver.py" "$2" 3)
  done_message="ok: the press was answered while its dialog was open"
fi
here=$(dirname "$0")
launcher=/usr/libexec/at-spi-bus-launcher
# The system's own python, which has the D-Bus module; another one may be
# first on PATH.
python=/usr/bin/python3

for tool in Xvfb xdpyinfo xdotool dbus-daemon "$launcher" "$python"; do
  if ! command -v "$tool" >/dev/null; then
    echo "real_window_press_test: $tool is missing (scripts/setup.sh installs it)" >&2
    exit 1
  fi
done
if ! "$python" -c 'import dbus' 2>/dev/null; then
  echo "real_window_press_test: $python has no dbus module (scripts/setup.sh installs it)" >&2
  exit 1
fi
if [ ! -x "$program" ]; then
  echo "real_window_press_test: no program at $program" >&2
  exit 1
fi

# shellcheck source=tests/virtual_display.sh
. "$here/virtual_display.sh"
work=
# Every process started here carries this mark, and so does whatever the
# buses start on their own (the registry daemon leaves its parent), so that
# none outlives the test.
mark=MORVEK_PRESS_TEST=$$.$RANDOM.$(date +%s%N)
bus_pid=
launcher_pid=
program_pid=
driver_pid=

stop_pid() {
  local pid=$1
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
}

marked_pids() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    if [ "$pid" != $$ ] && grep -qzxF "$mark" "$environ" 2>/dev/null; then
      echo "$pid"
    fi
  done
}

stop_marked() {
  local pids
  for _ in $(seq 1 50); do
    mapfile -t pids < <(marked_pids)
    [ ${#pids[@]} -eq 0 ] && return 0
    kill "${pids[@]}" 2>/dev/null || true
    sleep 0.1
  done
  mapfile -t pids < <(marked_pids)
  if [ ${#pids[@]} -ne 0 ]; then
    kill -KILL "${pids[@]}" 2>/dev/null || true
  fi
}

finish() {
  # A signal now must not cut the clean-up short.
  trap '' INT TERM HUP
  stop_pid "$driver_pid"
  stop_pid "$program_pid"
  stop_pid "$launcher_pid"
  stop_pid "$bus_pid"
  stop_marked
  stop_virtual_display
  if [ -n "$work" ]; then
    rm -rf "$work"
  fi
}
trap finish EXIT
trap "exit 1" INT TERM HUP
work=$(mktemp -d)

show_logs() {
  local log
  for log in "$work"/*.log; do
    echo "--- $(basename "$log")"
    sed 's/^/  /' "$log"
  done
}

start_virtual_display real_window_press_test "$work/xvfb.log" || exit 1
unset WAYLAND_DISPLAY QT_QPA_PLATFORM AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS
mkdir -m 700 "$work/run"
mkdir -p "$work/home/.config" "$work/home/.cache"
# Nothing of the operator's desktop: the test's own home, runtime folder and
# screen.
run_env=("$mark" DISPLAY="$display" XDG_RUNTIME_DIR="$work/run" HOME="$work/home"
  XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache")

# A session bus that starts no service of its own.
cat >"$work/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work/run</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
env "${run_env[@]}" dbus-daemon --config-file="$work/session.conf" --nofork --nopidfile \
  --print-address=3 3>"$work/bus-address" >"$work/session-bus.log" 2>&1 &
bus_pid=$!
for _ in $(seq 1 100); do
  [ -s "$work/bus-address" ] && break
  kill -0 "$bus_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$work/bus-address" ]; then
  echo "real_window_press_test: the session bus did not start" >&2
  show_logs >&2
  exit 1
fi
run_env+=(DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$work/bus-address")")

# The accessibility bus, on for every program; its registry daemon is
# started by that bus when first asked for.
env "${run_env[@]}" "$launcher" --launch-immediately --a11y=1 >"$work/launcher.log" 2>&1 &
launcher_pid=$!

# Qt's bridge would wait for a screen reader to be announced.
env "${run_env[@]}" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" >"$work/program.log" 2>&1 &
program_pid=$!

# In the background, so that a signal to the test ends it at once.
env "${run_env[@]}" "$python" "${driver[0]}" "$program_pid" "${driver[@]:1}" &
driver_pid=$!
status=0
wait "$driver_pid" || status=$?
if ! kill -0 "$program_pid" 2>/dev/null; then
  echo "real_window_press_test: the program ended during the test" >&2
  status=1
fi
if [ "$status" -ne 0 ]; then
  show_logs >&2
  exit 1
fi
stop_pid "$program_pid"
program_pid=
echo "$done_message"
