# shellcheck shell=bash
# Sourced by the tests that drive a program through its accessibility
# interface: a session bus and the accessibility bus of their own, in a
# folder of the test's ($work), on the test's X screen. Needs
# virtual_display.sh. At the test's end the program and its driver
# ($program_pid, $driver_pid), the buses, the screen and the folder go.

# Every process started here carries this mark, and so does whatever the
# buses start on their own (the registry daemon leaves its parent), so that
# none outlives the test.
session_mark=MORVEK_SESSION=$$.$RANDOM.$(date +%s%N)
session_bus_pid=
session_launcher_pid=
# The environment a program of the session runs in.
run_env=()

# session_require_tools NAME PYTHON: the screen, xdotool and a python with the
# D-Bus module, which the session and its drivers need; says what is missing.
session_require_tools() {
  local name=$1 python=$2 tool
  for tool in Xvfb xdpyinfo xdotool "$python"; do
    if ! command -v "$tool" >/dev/null; then
      echo "$name: $tool is missing (scripts/setup.sh installs it)" >&2
      return 1
    fi
  done
  if ! "$python" -c 'import dbus' 2>/dev/null; then
    echo "$name: $python has no dbus module (scripts/setup.sh installs it)" >&2
    return 1
  fi
}

session_stop_pid() {
  local pid=$1
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
}

session_marked_pids() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    if [ "$pid" != $$ ] && grep -qzxF "$session_mark" "$environ" 2>/dev/null; then
      echo "$pid"
    fi
  done
}

# start_accessibility_session NAME WORK: WORK is the test's own folder; its
# logs go there as *.log. Sets run_env. Needs $display.
start_accessibility_session() {
  local name=$1 work=$2
  local launcher=/usr/libexec/at-spi-bus-launcher
  for tool in dbus-daemon "$launcher"; do
    if ! command -v "$tool" >/dev/null; then
      echo "$name: $tool is missing (scripts/setup.sh installs it)" >&2
      return 1
    fi
  done
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS
  mkdir -m 700 "$work/run"
  mkdir -p "$work/home/.config" "$work/home/.cache"
  # Nothing of the operator's desktop: the test's own home, runtime folder
  # and screen.
  run_env=("$session_mark" DISPLAY="$display" XDG_RUNTIME_DIR="$work/run" HOME="$work/home"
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
  session_bus_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$work/bus-address" ] && break
    kill -0 "$session_bus_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$work/bus-address" ]; then
    echo "$name: the session bus did not start" >&2
    return 1
  fi
  run_env+=(DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$work/bus-address")")

  # The accessibility bus, on for every program; its registry daemon is
  # started by that bus when first asked for.
  env "${run_env[@]}" "$launcher" --launch-immediately --a11y=1 >"$work/launcher.log" 2>&1 &
  session_launcher_pid=$!
  # Qt's bridge would wait for a screen reader to be announced.
  run_env+=(QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
}

stop_accessibility_session() {
  local pids
  session_stop_pid "$session_launcher_pid"
  session_stop_pid "$session_bus_pid"
  session_launcher_pid=
  session_bus_pid=
  for _ in $(seq 1 50); do
    mapfile -t pids < <(session_marked_pids)
    [ ${#pids[@]} -eq 0 ] && return 0
    kill "${pids[@]}" 2>/dev/null || true
    sleep 0.1
  done
  mapfile -t pids < <(session_marked_pids)
  if [ ${#pids[@]} -ne 0 ]; then
    kill -KILL "${pids[@]}" 2>/dev/null || true
  fi
}

work=
program_pid=
driver_pid=

finish_session_test() {
  # A signal now must not cut the clean-up short.
  trap '' INT TERM HUP
  session_stop_pid "$driver_pid"
  session_stop_pid "$program_pid"
  stop_accessibility_session
  stop_virtual_display
  if [ -n "$work" ]; then
    rm -rf "$work"
  fi
}
trap finish_session_test EXIT
trap "exit 1" INT TERM HUP
work=$(mktemp -d)
