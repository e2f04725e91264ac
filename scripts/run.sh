#!/usr/bin/env bash
# Set-up, build, then start one edition (default: emulator-de-chained).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVEK_BUILD_DIR:-$root/build}
edition=${1:-emulator-de-chained}

case "$edition" in
  emulator-de-chained | emulator-en-chained | emulator-de-interleaved | emulator-en-interleaved) ;;
  *)
    echo "run.sh: unknown edition '$edition'; one of emulator-de-chained, emulator-en-chained," \
      "emulator-de-interleaved, emulator-en-interleaved" >&2
    exit 2
    ;;
esac

# The program opens a window, so it needs a screen; say so before minutes of
# installing and building.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "run.sh: the emulator is a desktop program: run this command in a desktop session," >&2
  echo "run.sh: or try it headless on a virtual screen: xvfb-run scripts/run.sh $edition" >&2
  exit 1
fi

"$root/scripts/setup.sh"
cmake -S "$root" --preset run -B "$build" >/dev/null
cmake --build "$build" --target "$edition"
exec "$build/bin/$edition"
