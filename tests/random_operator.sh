#!/usr/bin/env bash
# A random operator on each of the four programs, on a virtual X screen:
# clicks, keys (Ctrl and Alt combinations too), list choices and dialogs
# answered at random for a bounded time, then Exit. Each program has a fixed
# seed, so a red run repeats. Fails when a program ends before its Exit, stops
# answering, or its sanitizers report (a leak at the end too).
# Usage: random_operator.sh <bin dir> [seconds per program] [seed] [program...]
set -euo pipefail

# Ctrl+V, Shift+Insert and the middle click paste, also with an empty
# clipboard; "no" leaves them out.
paste=yes

if [ $# -lt 1 ]; then
  echo "usage: $0 <bin dir> [seconds per program] [seed] [program...]" >&2
  exit 2
fi
bin_dir=$(realpath -- "$1")
seconds=${2:-30}
base_seed=${3:-19}
shift $(($# < 3 ? $# : 3))
programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
  programs=(emulator-de-chained emulator-en-chained emulator-de-interleaved emulator-en-interleaved)
fi
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
python=/usr/bin/python3

# The sanitizers stop at the first report; CI's own settings win.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/.ci/lsan.supp}

# shellcheck source=tests/virtual_display.sh
. "$here/virtual_display.sh"
# shellcheck source=tests/accessibility_session.sh
. "$here/accessibility_session.sh"
session_require_tools random_operator "$python" || exit 1

start_virtual_display random_operator "$work/xvfb.log" || exit 1
start_accessibility_session random_operator "$work" || exit 1

# What the dialogs are answered with: texts, keys good and bad, and what no
# load or save may take.
make_files() {
  local files=$1
  mkdir -p "$files/ordner"
  printf 'HALLOYWELT23' >"$files/text.cif"
  printf 'Morgen fr\xfch um acht\r\nJWX 01 !?\r\n' >"$files/plain.txt"
  : >"$files/empty.cif"
  "$python" -c 'import sys; sys.stdout.buffer.write(bytes(list(range(2, 32)) + [1] + [4, 3, 2, 1, 0]))' \
    >"$files/key.key"
  printf '0123456789' >"$files/short.key"
  "$python" -c 'import sys; sys.stdout.buffer.write(bytes([255] * 36))' >"$files/bad.key"
  mkfifo "$files/fifo.cif"
  ln -s "$files/missing.cif" "$files/dangling.cif"
  ln -s "$files/loop.cif" "$files/loop.cif"
}

failures=0
index=0
for name in "${programs[@]}"; do
  seed=$((base_seed + index))
  index=$((index + 1))
  program=$bin_dir/$name
  repeat="repeat with: $0 $bin_dir $seconds $seed $name"
  if [ ! -x "$program" ]; then
    echo "FAIL $name: no program at $program"
    failures=$((failures + 1))
    continue
  fi
  files=$work/files-$name
  make_files "$files"
  (cd "$files" && exec env "${run_env[@]}" "$program") >"$work/$name.log" 2>&1 &
  program_pid=$!
  env "${run_env[@]}" "$python" "$here/random_operator.py" "$program_pid" "$seed" "$seconds" \
    "$files" "$paste" >"$work/$name.steps" 2>&1 &
  driver_pid=$!
  status=0
  wait "$driver_pid" || status=$?
  driver_pid=
  problems=()
  if [ "$status" -ne 0 ]; then
    problems+=("$(tail -n 1 "$work/$name.steps")")
  fi
  # After Exit the program ends by itself, the leak check included.
  ended=no
  wait_tenths=600
  if [ "$status" -ne 0 ]; then
    wait_tenths=20
  fi
  for _ in $(seq 1 "$wait_tenths"); do
    if ! kill -0 "$program_pid" 2>/dev/null; then
      ended=yes
      break
    fi
    sleep 0.1
  done
  rc=0
  if [ "$ended" = yes ]; then
    wait "$program_pid" || rc=$?
  else
    if [ "$status" -eq 0 ]; then
      problems+=("the program still ran 60 s after its Exit")
    fi
    session_stop_pid "$program_pid"
  fi
  program_pid=
  if [ "$ended" = yes ] && [ "$rc" -ne 0 ]; then
    problems+=("the program ended with status $rc")
  fi
  if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: [A-Za-z]*Sanitizer' \
    "$work/$name.log"; then
    problems+=("a sanitizer reported")
  fi
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok $name: seed $seed, $(grep -E '^[0-9]+ steps$' "$work/$name.steps" || true)"
  else
    for p in "${problems[@]}"; do
      echo "FAIL $name (seed $seed): $p"
    done
    echo "  $repeat"
    echo "  --- last steps"
    tail -n 40 "$work/$name.steps" | sed 's/^/  /'
    echo "  --- program output"
    tail -n 80 "$work/$name.log" | sed 's/^/  /'
    failures=$((failures + 1))
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "random_operator: $failures of ${#programs[@]} program(s) failed"
  exit 1
fi
