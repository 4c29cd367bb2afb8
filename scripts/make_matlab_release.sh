#!/bin/bash
# Writes the release archive for MATLAB users: the folder build/matlab, as
# the folder "conetools" that a user unzips and adds to the path, with
# conetools/SHA256SUMS, the checksums of every file in it.
# Usage: make_matlab_release.sh MATLAB_DIR ARCHIVE
set -euo pipefail
folder=$(realpath "$1")
archive=$(realpath -m "$2")
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp -r "$folder" "$stage/conetools"
# The folder's own list of checksums, for checking it once unpacked.
bash "$(dirname "$0")/write_checksums.sh" "$stage/conetools"
mkdir -p "$(dirname "$archive")"
rm -f "$archive"
(cd "$stage" && cmake -E tar cf "$archive" --format=zip conetools)
echo "$archive"
