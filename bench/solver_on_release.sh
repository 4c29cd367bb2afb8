#!/bin/bash
# The Octave rows of the calls solvers make (solver_compare.m) on the Octave
# of another Debian release, in the minimal chroot the package's tests use
# (made once, then reused from the cache): the modules built there with
# build_modules, the floor module with mkoctfile, both from this tree, with
# the MALLOC_ settings of this environment (make bench's, which hold
# Octave's heap steady).
# Usage: solver_on_release.sh SUITE BUILD_DIR   (BUILD_DIR/bench/solver holds the calls)
set -euo pipefail
suite=$1
build=$(realpath "$2")
src=$(realpath "$(dirname "$0")/..")
chroot_script=$src/scripts/debian_chroot.sh
root=$(bash "$chroot_script" make "$suite" octave octave-dev g++ make)
work=/root/conetools-bench-$$
trap 'rm -rf "$root$work"' EXIT
mkdir -p "$root$work/floor" "$root$work/modules"
(cd "$src" && cp -r --parents build_modules.m modules.mk help host entries kernels include bench/copyfloor.cpp \
   bench/solver_compare.m "$root$work/")
cp -r "$build/bench/solver" "$root$work/solver"
# The floor checks its inputs with the modules' own layout check.
sources="bench/copyfloor.cpp entries/projection_entry.cpp kernels/common/layout_check.cpp $(sed -n 's/^HOST_SOURCES = //p' "$src/modules.mk") \
$(sed -n 's/^OCTAVE_ADAPTER = //p' "$src/modules.mk")"
heap=()
for setting in MALLOC_MMAP_THRESHOLD_ MALLOC_TRIM_THRESHOLD_ MALLOC_TOP_PAD_; do
  [ -z "${!setting:-}" ] || heap+=("$setting=${!setting}")
done
exit_line='error: ignoring const execution_exception& while preparing to exit'
bash "$chroot_script" run "$root" env HOME=/root "${heap[@]}" bash -c '
  cd "$1" && shift
  octave-cli --no-gui --norc --quiet --eval "build_modules (\"modules\");" > build.log 2>&1 || { cat build.log; exit 1; }
  mkoctfile --mex -Iinclude -o floor/copyfloor.mex "$@" > floor.log 2>&1 || { cat floor.log; exit 1; }
  printf "Octave %s (Debian %s)\n" "$(octave-cli --version 2>/dev/null | sed -n "1s/.* version //p")" "$(cat /etc/debian_version)"
  octave-cli --no-gui --norc --quiet bench/solver_compare.m modules floor solver' sh "$work" $sources \
  2>&1 | grep -vxF -- "$exit_line"
