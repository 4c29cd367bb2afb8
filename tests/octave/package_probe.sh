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
# Its own first line, wherever it stands among what else the tools print.
first=$(grep -m 1 '^conetools: ' <<<"$said")
check "its first line says the compiler cannot build a module (got: $first)" \
  grep -q "^conetools: mkoctfile's C++ compiler (clang-nope++) cannot build a one-line module" <<<"$first"
check "it shows the compiler's own message" grep -q 'clang-nope++: not found' <<<"$said"
check "it says nothing of Octave's interface" bash -c '! grep -q mxarray.h <<<"$1"' sh "$said"
check "it names what the package needs" grep -q 'needs a C++17 compiler, make and Octave' <<<"$said"
check "with this machine's compiler both probes pass" bash -c 'cd "$1" && make -s in-place-probe' sh "$src"
# The build asks mkoctfile what it needs to know, never a second Octave,
# whose exit may print lines of its own: with stand-ins for Octave first on
# the path (and named as pkg install names Octave), no Octave starts.
mkdir "$scratch/bin"
for octave in octave octave-cli; do
  printf '#!/bin/sh\ntouch "%s/octave-started"\n' "$scratch" > "$scratch/bin/$octave"
  chmod +x "$scratch/bin/$octave"
done
(cd "$src" && PATH=$scratch/bin:$PATH OCTAVE=$scratch/bin/octave make -n all > /dev/null 2>&1)
check "the package's build starts no Octave" [ ! -e "$scratch/octave-started" ]
echo "package probes: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
