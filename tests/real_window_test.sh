#!/usr/bin/env bash
# Starts each of the four programs on a virtual X screen, waits for its main
# window by caption, makes sure the splash is gone by then, and keeps a
# screenshot of each; each must ignore SIGXFSZ.
# Usage: real_window_test.sh <folder of the programs> <folder for screenshots>
#                            <program printing "deliverable|caption" lines>
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 <bin dir> <artefact dir> <captions program>" >&2
  exit 2
fi

bin_dir=$1
artefacts=$2
captions=$3
mkdir -p "$artefacts"
# The programs read no environment of their own; Qt must use the X screen.
unset QT_QPA_PLATFORM

for tool in Xvfb xdpyinfo xwininfo xwd; do
  if ! command -v "$tool" >/dev/null; then
    echo "real_window_test: $tool is missing (scripts/setup.sh installs it)" >&2
    exit 1
  fi
done

mapfile -t editions < <("$captions")
if [ ${#editions[@]} -eq 0 ]; then
  echo "real_window_test: $captions listed no edition" >&2
  exit 1
fi

# One X server for the whole test.
# shellcheck source=tests/virtual_display.sh
. "$(dirname "$0")/virtual_display.sh"
pid=
stop_program() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  pid=
}

stop_all() {
  stop_program
  stop_virtual_display
}
trap stop_all EXIT
trap "exit 1" INT TERM HUP

start_virtual_display real_window_test "$artefacts/xvfb.log" || exit 1
export DISPLAY=$display
unset WAYLAND_DISPLAY

# True when a window of exactly this name is listed.
window_listed() {
  xwininfo -root -tree 2>/dev/null | grep -qF "\"$1\": ("
}

failures=0
for entry in "${editions[@]}"; do
  edition=${entry%%|*}
  caption=${entry#*|}
  program=$bin_dir/$edition
  if [ ! -x "$program" ]; then
    echo "FAIL $edition: no program at $program"
    failures=$((failures + 1))
    continue
  fi

  # Started with SIGXFSZ at its default, so that the check below sees what the
  # program itself does, not what this test inherited. env execs the program.
  env --default-signal=XFSZ "$program" >"$artefacts/$edition.log" 2>&1 &
  pid=$!
  appeared=no
  for _ in $(seq 1 100); do
    if window_listed "$caption"; then
      appeared=yes
      break
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done

  if [ "$appeared" != yes ]; then
    if kill -0 "$pid" 2>/dev/null; then
      echo "FAIL $edition: no window \"$caption\" within 10 s; windows listed:"
      xwininfo -root -children 2>/dev/null | grep -o '"[^"]*"' | sed 's/^/  /' || true
    else
      echo "FAIL $edition: the program ended before its window \"$caption\" appeared"
    fi
    sed 's/^/  /' "$artefacts/$edition.log"
    stop_program
    failures=$((failures + 1))
    continue
  fi

  problems=()
  # Looser than the caption match: a leftover splash counts whatever the
  # platform adds to its title.
  if xwininfo -root -tree 2>/dev/null | grep -qE '"Intro[^"]*": \('; then
    problems+=("the splash window \"Intro\" is still there beside the main window")
  fi
  # Let the window paint before the picture is taken.
  sleep 0.5
  xwd -root -silent >"$artefacts/$edition.xwd"
  if [ ! -s "$artefacts/$edition.xwd" ]; then
    problems+=("no screenshot")
  fi
  if ! kill -0 "$pid" 2>/dev/null; then
    problems+=("the program ended after its window appeared")
  fi
  # A save beyond the file size limit must fail as an error, not end the
  # program: the signal the kernel sends then is ignored.
  ignored=$(awk '/^SigIgn:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
  if [ -z "$ignored" ] || (((16#$ignored >> ($(kill -l XFSZ) - 1) & 1) == 0)); then
    problems+=("SIGXFSZ is not ignored (SigIgn: ${ignored:-unknown})")
  fi
  stop_program
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok $edition: window \"$caption\", screenshot $artefacts/$edition.xwd"
  else
    for p in "${problems[@]}"; do
      echo "FAIL $edition: $p"
    done
    failures=$((failures + 1))
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "real_window_test: $failures failure(s)"
  exit 1
fi
