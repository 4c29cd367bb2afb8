#!/bin/bash
# Checks build/dist/SHA256SUMS: it lists exactly the files users download
# from build/dist, each with its own current SHA-256, in the form that both
# sha256sum -c and shasum -a 256 -c (the macOS command) check.
# Prints a line per failed check and "N passed, M failed".
# Usage: check_checksums.sh DIST_DIR FILE...   (FILEs as paths from DIST_DIR)
set -uo pipefail
source "$(dirname "$0")/../../scripts/checks.sh"
dist=$(realpath "$1")
shift
list=$dist/SHA256SUMS
check "build/dist holds SHA256SUMS" test -s "$list"
listed=$(sed -E 's/^[0-9a-f]{64}  //' "$list" | LC_ALL=C sort)
expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
check "it lists the package, the archive and the legacy builds, nothing else (lists: $(echo $listed))" \
  [ "$listed" = "$expected" ]
check "every line is a SHA-256 and a path" bash -c '! grep -vqE "^[0-9a-f]{64}  [^ ]+$" "$1"' sh "$list"
check "sha256sum -c accepts it" bash -c 'cd "$1" && sha256sum -c --strict SHA256SUMS' sh "$dist"
check "shasum -a 256 -c accepts it" bash -c 'cd "$1" && shasum -a 256 -c SHA256SUMS' sh "$dist"
echo "checksums: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
