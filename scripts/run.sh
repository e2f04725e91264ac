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

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target "$edition"
exec "$build/bin/$edition"
