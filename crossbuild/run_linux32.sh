#!/bin/bash
# Runs the 32-bit Linux case runner on the .mexglx builds: directly where the
# kernel runs 32-bit programs, otherwise under qemu's user-mode emulator.
# Usage: run_linux32.sh BUILD_DIR CASES...
set -euo pipefail
dir=$1/linux32
shift
cd "$dir"
export LD_LIBRARY_PATH=$PWD
arguments=(--expect-version "MATLAB R14 native" . .mexglx "$@")
if ./case_runner --help >/dev/null 2>&1 || [ $? -eq 2 ]; then
  exec ./case_runner "${arguments[@]}"
fi
echo "(32-bit programs do not run natively here: using qemu-i386)"
exec qemu-i386 -L / ./case_runner "${arguments[@]}"
