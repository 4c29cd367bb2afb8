#!/bin/bash
# Installs the Debian packages the build and the tests need, when any is
# missing. Safe to run again: with everything present it changes nothing and
# needs no root. Works on Debian 12 and 13: where a release names a package
# differently, the entry lists the names, and the first one that the release
# offers is installed.
set -euo pipefail

packages=(
  cmake make g++ pkg-config libgtest-dev libbenchmark-dev
  # The test framework's sources, built for 64-bit ARM for the kernel tests there.
  googletest
  octave "octave-dev|liboctave-dev"
  gcc-multilib g++-multilib
  # The Apple silicon bundles run here through a 64-bit ARM Linux runner
  # (clang with these libraries), and their signatures are checked in Python.
  "libstdc++-12-dev-arm64-cross|libstdc++-14-dev-arm64-cross" libc6-dev-arm64-cross python3
  g++-mingw-w64-i686 binutils-mingw-w64-i686 qemu-user
  # The Octave package in Debian roots of other processors (binfmt_misc
  # entries for qemu-user; mmdebstrap checks them with arch-test), and with
  # clang, which needs OpenMP for mkoctfile.
  qemu-user-static arch-test libomp-dev
  # The current-interface Windows modules, and wine64 to run them here.
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 "wine64|wine"
  clang lld llvm "libclang-rt-dev|libclang-rt-14-dev"
  # make bench's estimates for 64-bit ARM: an llvm-mca that models a Neoverse
  # N1 and Zen 5 (Debian 12's own models the N1 as a Cortex-A57).
  llvm-19
  gnuplot-nox fonts-freefont-otf valgrind
  # shasum, the checksum command of macOS, to check the release's lists with.
  perl
  # Other Debian releases and the emulated 32-bit PC that runs the Windows builds.
  mmdebstrap mount qemu-system-x86 cpio e2fsprogs zstd
)

installed() {
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}

# An entry is present when any of its names is installed.
present() {
  local name
  for name in ${1//|/ }; do
    installed "$name" && return 0
  done
  return 1
}

# The first name of an entry that the release's archive offers.
offered() {
  local name
  for name in ${1//|/ }; do
    if [ -n "$(apt-cache policy "$name" 2>/dev/null | sed -n 's/^ *Candidate: //p' | grep -v '(none)')" ]; then
      echo "$name"
      return 0
    fi
  done
  echo "setup: this release offers none of: ${1//|/ }" >&2
  return 1
}

missing=()
for entry in "${packages[@]}"; do
  present "$entry" || missing+=("$entry")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: these packages are missing: ${missing[*]}" >&2
  echo "setup: run 'make test' (or scripts/setup.sh) as root once to install them with apt-get." >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -q
chosen=()
for entry in "${missing[@]}"; do
  chosen+=("$(offered "$entry")")
done
echo "setup: installing ${chosen[*]}"
apt-get install -y -q --no-install-recommends "${chosen[@]}"
