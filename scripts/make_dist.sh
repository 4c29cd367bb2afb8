#!/bin/bash
# Writes the Octave package build/dist/conetools-<version>.tar.gz:
# DESCRIPTION, INDEX, COPYING, inst/ (the self-test, its case table and,
# private to it, the checks that only Octave shows) and
# src/ (the sources, the manifest modules.mk, the help texts and a Makefile
# that uses mkoctfile --mex and puts the help texts beside the compiled
# functions).
# Usage: make_dist.sh SOURCE_DIR DIST_DIR
set -euo pipefail
src=$(realpath "$1")
dist=$(realpath -m "$2")
version=$(sed -n 's/^Version: //p' "$src/package/DESCRIPTION")
name=conetools-$version
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root=$stage/$name
mkdir -p "$root/inst/private" "$root/src"
cp "$src/package/DESCRIPTION" "$src/package/INDEX" "$src/package/COPYING" "$root/"
cp "$src/selftest/conetools_selftest.m" "$root/inst/"
cat "$src"/tests/cases/*.cases > "$root/inst/conetools_cases.txt"
mkdir -p "$root/src/help"
cp "$src"/help/*.m "$root/src/help/"
for check in octave_checks hostile_inputs refused snapshot; do
  cp "$src/tests/octave/$check.m" "$root/inst/private/"
done
cp "$src/package/src.mk" "$root/src/Makefile"
cp "$src/modules.mk" "$root/src/"
for dir in host entries kernels include; do
  (cd "$src" && find "$dir" \( -name '*.h' -o -name '*.cpp' \) -exec cp --parents {} "$root/src/" \;)
done
rm -f "$root/src/host/adapter_direct.cpp"
mkdir -p "$dist"
tar -czf "$dist/$name.tar.gz" -C "$stage" "$name"
echo "$dist/$name.tar.gz"
