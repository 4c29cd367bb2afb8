#!/bin/bash
# Installs the Debian packages the build and the tests need, when any is
# missing. Safe to run again: with everything present it changes nothing and
# needs no root.
set -euo pipefail

packages=(
  cmake make g++ pkg-config libgtest-dev libbenchmark-dev
  octave liboctave-dev
  gcc-multilib g++-multilib
  g++-mingw-w64-i686 binutils-mingw-w64-i686 qemu-user
  clang lld llvm libclang-rt-14-dev
  gnuplot-nox fonts-freefont-otf valgrind
)

installed() {
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}

missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: these packages are missing: ${missing[*]}" >&2
  echo "setup: run 'make test' (or scripts/setup.sh) as root once to install them with apt-get." >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
