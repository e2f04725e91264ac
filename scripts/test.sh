#!/usr/bin/env bash
# Set-up, configure, build, then every test. How: CMakePresets.json, preset
# "test".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Absolute, as ctest runs from the source folder to find its preset.
build=$(realpath -m -- "${MORVEK_BUILD_DIR:-$root/build}")

usage() {
  cat <<USAGE
usage: scripts/test.sh [-DNAME=VALUE ...]

Installs what is missing (scripts/setup.sh), configures and builds in
\${MORVEK_BUILD_DIR:-build}, then runs every test with ctest.
Each -DNAME=VALUE goes to cmake's configure step (after the settings of the
preset "test" in CMakePresets.json), e.g. -DMORVEK_BUILD_BENCH=ON to build the
benchmarks too.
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
cmake -S "$root" --preset test -B "$build" "$@"
cmake --build "$build"
cd "$root"
ctest --preset test --test-dir "$build" -j "$(nproc)"
