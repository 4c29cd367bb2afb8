#!/bin/bash
# Checks the release archive for MATLAB users: it unpacks to one folder,
# conetools, that holds every module for each platform, their help texts,
# the self-test with its cases and the README, each the same as in
# build/matlab. Prints a line per failed check and "N passed, M failed".
# Usage: check_release.sh SOURCE_DIR ARCHIVE MATLAB_DIR
set -uo pipefail
src=$(realpath "$1")
archive=$(realpath "$2")
folder=$(realpath "$3")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$(dirname "$0")/../../scripts/checks.sh"
(cd "$scratch" && cmake -E tar xf "$archive")
check "the archive holds the one folder conetools" [ "$(ls "$scratch")" = conetools ]
for module in $(sed -n 's/^MODULES = //p' "$src/modules.mk"); do
  for file in "$module.mexa64" "$module.mexw64" "$module.mexmaci64" "$module.mexmaca64" "$module.m"; do
    check "the archive holds conetools/$file" test -s "$scratch/conetools/$file"
  done
done
for file in conetools_selftest.m conetools_cases.txt README.md; do
  check "the archive holds conetools/$file" test -s "$scratch/conetools/$file"
done
check "the archive's folder is build/matlab as it is" diff -r "$scratch/conetools" "$folder"
echo "release archive: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
