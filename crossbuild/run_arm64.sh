#!/bin/bash
# Runs the case table through the Apple silicon bundles (.mexmaca64): the
# case runner and the stand-in host built for 64-bit ARM Linux load each
# bundle with our Mach-O loader, under qemu-aarch64 (or natively on such a
# processor), with the current interface and the large pairstash history.
# Usage: run_arm64.sh BUILD_DIR MODULE_DIR CASES...
set -euo pipefail
build=$(realpath "$1")
modules=$(realpath "$2")
shift 2
cases=()
for file in "$@"; do
  cases+=("$(realpath "$file")")
done
cd "$build/arm64"
arguments=(--current-interface --large-history --skip-copied --host-dir . "$modules" .mexmaca64 "${cases[@]}")
if [ "$(uname -m)" = aarch64 ]; then
  exec ./case_runner "${arguments[@]}"
fi
# Debian's arm64 C library for the emulated program.
export QEMU_LD_PREFIX=/usr/aarch64-linux-gnu
exec qemu-aarch64 ./case_runner "${arguments[@]}"
