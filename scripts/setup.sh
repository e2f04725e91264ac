#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Does nothing when every one of them is already there.
set -euo pipefail

packages=(
  g++ clang clang-14 libclang-rt-14-dev clang-format shellcheck cmake ninja-build
  qt6-base-dev qt6-qpa-plugins
  libgtest-dev libbenchmark-dev
  fonts-liberation fonts-dejavu-core
  xvfb xauth x11-utils x11-apps
  openbox wmctrl xdotool
  dbus-daemon at-spi2-core python3-dbus
  # The save tests: ACLs (setfacl, getfacl) and a btrfs image.
  acl btrfs-progs
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

# Root itself, sudo without a password (a NOPASSWD rule, as on a CI runner),
# or sudo with a password where a terminal is there to ask for it.
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    as_root=(sudo -n)
  elif command -v sudo >/dev/null && (: </dev/tty) 2>/dev/null && sudo -v; then
    as_root=(sudo)
  else
    echo "setup: these packages are missing: ${missing[*]}" >&2
    echo "setup: installing them needs root, and sudo is not available to $(id -un)" \
      "(there is none, or it wants a password and there is no terminal to ask on)." >&2
    echo "setup: run scripts/setup.sh as root (for example: su -c scripts/setup.sh)," \
      "or have them installed, then run this command again." >&2
    exit 1
  fi
fi

echo "setup: installing ${missing[*]}"
# Through env, so that the setting survives sudo's cleaned environment.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}"
