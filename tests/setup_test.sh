#!/usr/bin/env bash
# How scripts/setup.sh gets root for the packages it installs, with stand-ins
# for id, dpkg-query, sudo and apt-get on PATH: nothing is installed.
# usage: setup_test.sh SETUP_SCRIPT
set -uo pipefail
setup=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stubs=$work/bin
setsid=$(command -v setsid)
script=$(command -v script)
mkdir -p "$stubs"

# id: the user the case names (STUB_UID).
cat >"$stubs/id" <<'EOF'
#!/usr/bin/env bash
case "${1:-}" in
  -u) echo "$STUB_UID" ;;
  -un) echo "operator" ;;
  *) echo "uid=$STUB_UID(operator)" ;;
esac
EOF
# dpkg-query: every package installed but those in STUB_MISSING.
cat >"$stubs/dpkg-query" <<'EOF'
#!/usr/bin/env bash
package=${!#}
for m in $STUB_MISSING; do
  [ "$m" = "$package" ] && exit 1
done
echo "install ok installed"
EOF
# sudo: STUB_SUDO=nopasswd runs any command without a password, but -v still
# wants one, as for a user in group sudo with a NOPASSWD rule as well;
# =password runs only after a password was asked for on a terminal (-v),
# never with -n.
cat >"$stubs/sudo" <<'EOF'
#!/usr/bin/env bash
echo "sudo $*" >>"$STUB_LOG"
nonInteractive=0
while [ $# -gt 0 ]; do
  case "$1" in
    -n) nonInteractive=1; shift ;;
    -v) shift
        [ $nonInteractive -eq 0 ] && (: </dev/tty) 2>/dev/null && touch "$STUB_LOG.asked" && exit 0
        exit 1 ;;
    *) break ;;
  esac
done
if [ "$STUB_SUDO" = password ] && { [ $nonInteractive -eq 1 ] || [ ! -e "$STUB_LOG.asked" ]; }; then
  echo "sudo: a password is required" >&2
  exit 1
fi
exec "$@"
EOF
cat >"$stubs/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "apt-get $*" >>"$STUB_LOG"
EOF
chmod +x "$stubs"/*

failures=0
# run NAME UID SUDO(nopasswd|password|none) MISSING TERMINAL(yes|no) EXPECTED_STATUS
#     EXPECTED_LOG_PATTERN...: each pattern must match a line of the log, in order;
#     "!PATTERN" must match none.
run() {
  local name=$1 uid=$2 sudo=$3 missing=$4 terminal=$5 status=$6
  shift 6
  local log=$work/$name.log path=$stubs:/usr/bin:/bin
  rm -f "$log" "$log.asked"
  touch "$log"
  if [ "$sudo" = none ]; then
    # Only what the script runs, without any sudo.
    mkdir -p "$work/nosudo"
    cp "$stubs/id" "$stubs/dpkg-query" "$stubs/apt-get" "$work/nosudo/"
    ln -sf "$(command -v grep)" "$work/nosudo/grep"
    ln -sf "$(command -v env)" "$work/nosudo/env"
    ln -sf "$BASH" "$work/nosudo/bash"
    path=$work/nosudo
  fi
  local got
  if [ "$terminal" = yes ]; then
    STUB_UID=$uid STUB_SUDO=$sudo STUB_MISSING=$missing STUB_LOG=$log PATH=$path \
      "$script" -qec "$BASH '$setup' </dev/null" /dev/null >"$work/$name.out" 2>&1
    got=$?
  else
    STUB_UID=$uid STUB_SUDO=$sudo STUB_MISSING=$missing STUB_LOG=$log PATH=$path \
      "$setsid" -w "$BASH" "$setup" </dev/null >"$work/$name.out" 2>&1
    got=$?
  fi
  local ok=1
  if [ "$got" -ne "$status" ]; then
    echo "FAIL $name: exit status $got, expected $status"
    ok=0
  fi
  for pattern in "$@"; do
    case "$pattern" in
      !*) if grep -qE -- "${pattern#!}" "$log" "$work/$name.out"; then
            echo "FAIL $name: '${pattern#!}' seen"
            ok=0
          fi ;;
      *) if ! grep -qE -- "$pattern" "$log" "$work/$name.out"; then
           echo "FAIL $name: '$pattern' not seen"
           ok=0
         fi ;;
    esac
  done
  if [ $ok -eq 1 ]; then
    echo "ok   $name"
  else
    echo "--- log:"; cat "$log"; echo "--- output:"; cat "$work/$name.out"
    failures=$((failures + 1))
  fi
}

run "nothing missing" 1000 password "" no 0 '!apt-get' '!sudo'
run "root installs without sudo" 0 none "cmake xvfb" no 0 \
  '^apt-get .*update' '^apt-get .*install .*cmake xvfb' '!^sudo'
run "sudo without password, no terminal" 1000 nopasswd "cmake" no 0 \
  '^sudo -n true' '^apt-get .*install .*cmake' '!^sudo -v'
# A NOPASSWD rule on a terminal: no password asked for, though one could be.
run "sudo without password, on a terminal" 1000 nopasswd "cmake" yes 0 \
  '^sudo -n true' '^apt-get .*install .*cmake' '!^sudo -v'
run "sudo with password, no terminal" 1000 password "cmake xvfb" no 1 \
  'missing: cmake xvfb' 'no terminal' '!^sudo -v' '!^apt-get'
run "sudo with password, on a terminal" 1000 password "cmake" yes 0 \
  '^sudo -n true' '^sudo -v' '^apt-get .*install .*cmake'
run "no sudo" 1000 none "cmake" no 1 'missing: cmake' 'su -c' '!^apt-get'

[ $failures -eq 0 ] || exit 1
