#!/bin/bash
# Writes DIR/SHA256SUMS: the SHA-256 of each named file, or of every file
# below DIR but the list itself, by its path from DIR, one "HASH  PATH" line
# each in the C locale's order, which both sha256sum -c and shasum -a 256 -c
# read.
# Usage: write_checksums.sh DIR [FILE...]   (FILEs as paths from DIR)
set -euo pipefail
dir=$1
shift
cd "$dir"
if [ $# -eq 0 ]; then
  mapfile -t files < <(find . -type f ! -path ./SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort)
else
  mapfile -t files < <(printf '%s\n' "$@" | LC_ALL=C sort)
fi
sha256sum -- "${files[@]}" > SHA256SUMS.new
mv SHA256SUMS.new SHA256SUMS
