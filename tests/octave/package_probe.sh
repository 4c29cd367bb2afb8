#!/bin/bash
# The package's build probes say what is wrong, first: with a compiler that
# does not exist, the probe says that the compiler cannot build a one-line
# module and shows the compiler's own message, and says nothing of Octave's
# interface; with this machine's compiler both probes pass. Prints a line
# per failed check and "N passed, M failed".
# Usage: package_probe.sh TARBALL
set -uo pipefail
tarball=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$(dirname "$0")/../../scripts/checks.sh"
tar -xzf "$tarball" -C "$scratch"
src=$(echo "$scratch"/conetools-*/src)
said=$(cd "$src" && CXX=clang-nope++ make -s in-place-probe 2>&1)
status=$?
check "the build stops when the compiler does not exist" [ "$status" -ne 0 ]
check "its first line says the compiler cannot build a module (got: $(head -n 1 <<<"$said"))" \
  grep -q "^conetools: mkoctfile's C++ compiler (clang-nope++) cannot build a one-line module" <<<"$(head -n 1 <<<"$said")"
check "it shows the compiler's own message" grep -q 'clang-nope++: not found' <<<"$said"
check "it says nothing of Octave's interface" bash -c '! grep -q mxarray.h <<<"$1"' sh "$said"
check "it names what the package needs" grep -q 'needs a C++17 compiler, make and Octave' <<<"$said"
check "with this machine's compiler both probes pass" bash -c 'cd "$1" && make -s in-place-probe' sh "$src"
echo "package probes: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
