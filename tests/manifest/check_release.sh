#!/bin/bash
# Checks the release archive for MATLAB users: it unpacks to one folder,
# conetools, that holds every module for each platform, their help texts,
# the self-test with its cases, the README and the toolbox's Contents.m,
# each the same as in build/matlab, and SHA256SUMS, the checksums of them
# all. Contents.m names the package's version and date and every function,
# and Octave's `help conetools` shows it.
# Prints a line per failed check and "N passed, M failed".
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
for file in conetools_selftest.m conetools_cases.txt README.md Contents.m; do
  check "the archive holds conetools/$file" test -s "$scratch/conetools/$file"
done
contents=$scratch/conetools/Contents.m
version=$(sed -n 's/^Version: //p' "$src/package/DESCRIPTION")
date=$(LC_ALL=C date -u -d "$(sed -n 's/^Date: //p' "$src/package/DESCRIPTION")" +%d-%b-%Y)
check "Contents.m names the toolbox on its first line (got: $(head -n 1 "$contents"))" \
  [ "$(head -n 1 "$contents")" = "% conetools" ]
check "Contents.m gives the package's version and date on its second line (got: $(sed -n 2p "$contents"))" \
  [ "$(sed -n 2p "$contents")" = "% Version $version $date" ]
for function in $(sed -n 's/^MODULES = //p' "$src/modules.mk") conetools_selftest; do
  check "Contents.m lists $function" grep -Eq "^%   $function +- [A-Z]" "$contents"
done
shown=$(cd "$scratch" && octave-cli --no-gui --norc --quiet --eval "addpath('$scratch/conetools'); help conetools" 2>&1)
check "Octave's help conetools shows Contents.m (got: $(echo "$shown" | head -n 3 | tr '\n' '|'))" \
  bash -c 'grep -q "^ *conetools\$" <<<"$1" && grep -q "Version $2 " <<<"$1" && grep -q "boxclamp  *- " <<<"$1"' sh "$shown" "$version"
check "the archive's folder is build/matlab as it is, with its list of checksums" \
  diff -r -x SHA256SUMS "$scratch/conetools" "$folder"
sums=$scratch/conetools/SHA256SUMS
listed=$(sed -E 's/^[0-9a-f]{64}  //' "$sums" | LC_ALL=C sort)
present=$(cd "$scratch/conetools" && find . -type f ! -path ./SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort)
check "conetools/SHA256SUMS lists every other file of the folder (lists: $(echo $listed))" [ "$listed" = "$present" ]
check "sha256sum -c accepts conetools/SHA256SUMS" bash -c 'cd "$1" && sha256sum -c --strict SHA256SUMS' sh "$scratch/conetools"
check "shasum -a 256 -c accepts conetools/SHA256SUMS" bash -c 'cd "$1" && shasum -a 256 -c SHA256SUMS' sh "$scratch/conetools"
echo "release archive: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
