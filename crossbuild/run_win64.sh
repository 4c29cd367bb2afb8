#!/bin/bash
# Runs the 64-bit Windows case runner on the .mexw64 builds under wine,
# natively on x86-64: the runner, the stand-in host's DLLs and the modules in
# BUILD_DIR/win64, the current interface, and the pairstash history of more
# than 2^31 - 1 elements. Wine keeps its prefix in BUILD_DIR/wine64-prefix.
# Usage: run_win64.sh BUILD_DIR CASES...
set -euo pipefail
build=$(realpath "$1")
shift
wine=$(command -v wine64 || true)
[ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
[ -n "$wine" ] || wine=$(command -v wine || true)
if [ -z "$wine" ]; then
  echo "run_win64: no wine here (Debian package wine64)" >&2
  exit 1
fi
export WINEPREFIX=$build/wine64-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cases=()
for file in "$@"; do
  cases+=("$(realpath "$file")")
done
cd "$build/win64"
exec "$wine" ./case_runner.exe --current-interface --large-history --skip-copied . .mexw64 "${cases[@]}"
