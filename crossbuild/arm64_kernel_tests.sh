#!/bin/bash
# The kernel tests and every kept fuzz input of the projections on 64-bit ARM
# Linux, under qemu-aarch64 (or natively on such a processor): each checks
# every target the arm64 build has (NEON) bit for bit against the documented
# rule, the differential test against the documented sort included. Built
# with clang for aarch64-linux-gnu against Debian's arm64 C and C++
# libraries, from the sources and flags of modules.mk, with the test
# framework compiled from its Debian sources.
# Usage: arm64_kernel_tests.sh SOURCE_DIR OUT_DIR CASES_DIR FUZZ_DIR
#   (FUZZ_DIR holds corpus/MODULE and regressions/MODULE)
set -euo pipefail
src=$(realpath "$1")
out=$2
cases=$(realpath "$3")
fuzz=$(realpath "$4")
mkdir -p "$out"
out=$(realpath "$out")
cd "$out"

manifest() { sed -n "s/^$1 = //p" "$src/modules.mk"; }
gtest=/usr/src/googletest/googletest
cxx="clang++ --target=aarch64-linux-gnu -O2 -std=c++17 -Wall -Wextra -Werror $(manifest NUMERIC_FLAGS)"
include="-I$src -I$src/$(manifest INCLUDE_DIR)"

# Objects in parallel, one folder per part, each rebuilt from scratch.
compile() {  # folder flags sources...
  local folder=$1 flags=$2 file pids=() pid
  shift 2
  rm -rf "$folder"
  mkdir -p "$folder"
  for file in "$@"; do
    # shellcheck disable=SC2086  # flags are words
    $cxx $flags -c "$file" -o "$folder/$(basename "$file").o" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid"
  done
}
kernels=$(for name in $(manifest MODULES); do manifest "${name}_KERNEL"; done | tr ' ' '\n' | sort -u)
compile kernels "$include" $(for file in $kernels; do echo "$src/$file"; done)
compile gtest "-I$gtest/include -I$gtest -Wno-error" "$gtest/src/gtest-all.cc"
support="tests/support/case_table.cpp tests/support/standin_inputs.cpp tests/support/entry_call.cpp"
# The kernel tests: every test of tests/kernel but the race test, which needs
# a thread sanitizer.
compile tests "$include -I$gtest/include" $(ls "$src"/tests/kernel/*.cpp | grep -v first_calls_race)
compile support "$include" $(for file in $support; do echo "$src/$file"; done)
rm -f libkernels.a libgtest.a libsupport.a
ar rcs libkernels.a kernels/*.o
ar rcs libgtest.a gtest/*.o
ar rcs libsupport.a support/*.o
$cxx -fuse-ld=lld -o kernel_tests tests/*.o -L. -lkernels -lsupport -lgtest -lpthread

# Each projection's fuzz check, driven over the kept inputs.
checks="tests/fuzz/entry_fuzz.cpp tests/fuzz/fuzz_input.cpp tests/fuzz/replay_main.cpp $support
        tests/standin/standin_arrays.cpp tests/standin/standin_errors.cpp"
for module in boxclamp ballshrink; do
  compile "$module" "$include -DFUZZ_MODULE=\"$module\" -DSTANDIN_BUILDING" \
      $(for file in $checks $(manifest "${module}_ENTRY") $(manifest HOST_SOURCES); do echo "$src/$file"; done)
  $cxx -fuse-ld=lld -o "${module}_replay" "$module"/*.o -L. -lkernels
done

run() {
  if [ "$(uname -m)" = aarch64 ]; then
    "$@"
  else
    QEMU_LD_PREFIX=/usr/aarch64-linux-gnu qemu-aarch64 "$@"
  fi
}
status=0
# Every 64-bit ARM processor has NEON: the kernel tests must see it.
CONETOOLS_EXPECT_TARGETS=neon run ./kernel_tests --gtest_brief=1 --gtest_color=no --cases "$cases" || status=1
for module in boxclamp ballshrink; do
  inputs=()
  for folder in corpus regressions; do
    if [ -d "$fuzz/$folder/$module" ]; then
      inputs+=("$fuzz/$folder/$module")
    fi
  done
  run "./${module}_replay" "${inputs[@]}" || status=1
done
exit $status
