#!/bin/bash
# The Octave modules that the tests load are never older than what they are
# built from: their entry, host code and adapter (modules.mk), the kernel
# library they link (every module's kernels), and every header of the
# kernels and the host. A build that missed a changed header would leave
# the Octave tests running stale code.
# Usage: modules_current.sh SOURCE_DIR MODULE_DIR
set -euo pipefail
src=$1
modules=$2
manifest() { sed -n "s/^$1 = //p" "$src/modules.mk"; }
kernels=""
for module in $(manifest MODULES); do
  kernels="$kernels $(manifest "${module}_KERNEL")"
done
headers=$(cd "$src" && find include entries kernels host -name '*.h')
stale=0
for module in $(manifest MODULES); do
  built=$modules/$module.mex
  newer=""
  for file in $(manifest "${module}_ENTRY") $(manifest HOST_SOURCES) $(manifest OCTAVE_ADAPTER) $kernels $headers; do
    [ "$src/$file" -nt "$built" ] && newer="$newer $file"
  done
  if [ -n "$newer" ]; then
    echo "FAIL $module.mex is older than:$newer"
    stale=$((stale + 1))
  fi
done
echo "Octave modules older than their sources: $stale"
[ "$stale" -eq 0 ]
