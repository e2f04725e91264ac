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
# The system's own python, which has the D-Bus module; another one may be
# first on PATH.
python=/usr/bin/python3

if [ ! -x "$program" ]; then
  echo "real_window_press_test: no program at $program" >&2
  exit 1
fi

# shellcheck source=tests/virtual_display.sh
. "$here/virtual_display.sh"
# shellcheck source=tests/accessibility_session.sh
. "$here/accessibility_session.sh"
session_require_tools real_window_press_test "$python" || exit 1

show_logs() {
  local log
  for log in "$work"/*.log; do
    echo "--- $(basename "$log")"
    sed 's/^/  /' "$log"
  done
}

start_virtual_display real_window_press_test "$work/xvfb.log" || exit 1
if ! start_accessibility_session real_window_press_test "$work"; then
  show_logs >&2
  exit 1
fi

env "${run_env[@]}" "$program" >"$work/program.log" 2>&1 &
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
session_stop_pid "$program_pid"
program_pid=
echo "$done_message"
