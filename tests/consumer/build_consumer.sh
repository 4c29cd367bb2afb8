#!/bin/bash
# Builds and runs the consumer program against the kernels taken with
# add_subdirectory, then against the kernels built on their own (no Octave,
# no cross-builds, no tests) and installed with cmake --install.
# Usage: build_consumer.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$(realpath "$1")
work=$(realpath -m "$2")
rm -rf "$work"
mkdir -p "$work"
quiet() { "$@" > "$work/log" 2>&1 || { cat "$work/log"; exit 1; }; }

echo "add_subdirectory:"
quiet cmake -S "$src/tests/consumer" -B "$work/subdirectory" -DCONETOOLS_SOURCE="$src"
quiet cmake --build "$work/subdirectory" -j 2
"$work/subdirectory/consumer"

echo "find_package after cmake --install:"
quiet cmake -S "$src" -B "$work/kernels" -DCONETOOLS_TESTS=OFF -DCONETOOLS_OCTAVE=OFF -DCONETOOLS_CROSSBUILD=OFF
quiet cmake --build "$work/kernels" -j 2
quiet cmake --install "$work/kernels" --prefix "$work/prefix"
quiet cmake -S "$src/tests/consumer" -B "$work/installed" -DCMAKE_PREFIX_PATH="$work/prefix"
quiet cmake --build "$work/installed" -j 2
"$work/installed/consumer"
