#!/bin/bash
# Runs the kernel tests and every kept fuzz input of the projections on the
# emulated AVX-512 PC (pc.sh): each checks every instruction-set path the
# processor has (SSE2, AVX2 and AVX-512 there) bit for bit against the
# documented rule. The programs go with the shared libraries they load.
# Usage: run_tests.sh CASES_DIR KERNEL_TESTS FUZZ_DIR REPLAY...
#   (each REPLAY is a MODULE_replay program; FUZZ_DIR holds corpus/MODULE
#   and regressions/MODULE)
set -euo pipefail
cases=$(realpath "$1")
kernel_tests=$2
fuzz=$(realpath "$3")
shift 3
job=$(mktemp -d)
trap 'rm -rf "$job"' EXIT
mkdir -p "$job/lib" "$job/cases"
take() {  # program: copies it and the libraries it loads into the job
  cp "$1" "$job/"
  ldd "$1" | grep -o '/[^ ]*' | while read -r library; do
    cp -L "$library" "$job/lib/"
  done
}
take "$kernel_tests"
cp "$cases"/*.cases "$job/cases/"
# Each program runs through its own loader and libraries, so the host's
# build runs unchanged.
cat > "$job/run.sh" <<JOB
status=0
run() { lib/ld-linux-x86-64.so.2 --library-path lib "\$@" || status=1; }
# This processor has every target: the kernel tests must see all three.
export CONETOOLS_EXPECT_TARGETS="sse2 avx2 avx512"
run ./$(basename "$kernel_tests") --gtest_brief=1 --gtest_color=no --cases cases
JOB
for replay in "$@"; do
  take "$replay"
  module=$(basename "$replay" _replay)
  mkdir -p "$job/inputs/$module"
  for folder in corpus regressions; do
    if [ -d "$fuzz/$folder/$module" ]; then
      cp "$fuzz/$folder/$module"/* "$job/inputs/$module/"
    fi
  done
  echo "run ./$(basename "$replay") inputs/$module" >> "$job/run.sh"
done
echo 'exit $status' >> "$job/run.sh"
exec bash "$(dirname "$0")/pc.sh" run "$job"
