#!/usr/bin/env bash
# Set-up, configure, build, then every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVEK_BUILD_DIR:-$root/build}

usage() {
  cat <<USAGE
usage: scripts/test.sh [-DNAME=VALUE ...]

Installs what is missing (scripts/setup.sh), configures and builds in
\${MORVEK_BUILD_DIR:-build}, then runs every test with ctest.
Each -DNAME=VALUE goes to cmake's configure step, e.g. -DMORVEK_BUILD_BENCH=OFF.
USAGE
}

for arg in "$@"; do
  case "$arg" in
    -h | --help)
      usage
      exit 0
      ;;
    -D?*) ;;
    *)
      echo "test.sh: unknown argument '$arg'" >&2
      usage >&2
      exit 2
      ;;
  esac
done

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
