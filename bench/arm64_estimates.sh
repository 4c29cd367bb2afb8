#!/bin/bash
# Estimates, with no 64-bit ARM processor at hand, what boxclamp and
# ballshrink cost there against the floor, with the NEON target and with
# the scalar code: each call of bench/trace_calls.cpp (built for
# aarch64-linux-gnu, with the lanes and with CONETOOLS_PORTABLE) runs under
# qemu-aarch64, which logs the instructions it runs; the stream between the
# two marks, disassembled, goes to llvm-mca for an Apple M1 and a Neoverse
# N1 model. llvm-mca takes every branch as predicted and every load as
# hitting the cache, so the figures are estimates of the instructions'
# throughput, not measurements: the scalar code's mispredicted branches, which
# on x86 cost it most of its time, are not in them. Calls count as branches.
# The same estimate of the x86-64 build (SSE2 against the scalar code, under
# qemu-x86_64 on a processor without AVX, on the model of this machine's
# Zen 5) stands beside what make bench measures here, as a check of the
# method. The newest llvm-mca installed is taken: the older ones model a
# Neoverse N1 as a Cortex-A57. LLVM models every Apple core, the M1 too,
# with that of Apple's first 64-bit core (six wide), so the M1 figures are the
# roughest.
# Usage: arm64_estimates.sh SOURCE_DIR OUT_DIR [GROUPS [MEMBERS]]
set -euo pipefail
src=$(realpath "$1")
out=$2
groups=${3:-200}
members=${4:-10}
mkdir -p "$out"
out=$(realpath "$out")
cd "$out"
manifest() { sed -n "s/^$1 = //p" "$src/modules.mk"; }
llvm_mc=$(bash "$src/scripts/llvm_tool.sh" llvm-mc)
llvm_mca=$(ls -d /usr/lib/llvm-*/bin/llvm-mca 2>/dev/null | sort -V | tail -n 1)
llvm_mca=${llvm_mca:-$(bash "$src/scripts/llvm_tool.sh" llvm-mca)}
llvm_nm=$(bash "$src/scripts/llvm_tool.sh" llvm-nm)
kernels=$(for name in $(manifest MODULES); do manifest "${name}_KERNEL"; done | tr ' ' '\n' | sort -u)
cxx="clang++ --target=aarch64-linux-gnu -fuse-ld=lld -static -O2 -std=c++17 $(manifest NUMERIC_FLAGS)"
sources=$(for file in $kernels; do echo "$src/$file"; done)
include="-I$src -I$src/$(manifest INCLUDE_DIR)"
# shellcheck disable=SC2086  # flags and sources are words
{
  $cxx $include -o trace_neon "$src/bench/trace_calls.cpp" $sources
  $cxx -DCONETOOLS_PORTABLE $include -o trace_scalar "$src/bench/trace_calls.cpp" $sources
  x86="g++ -static -O2 -std=c++17 $(manifest X86_FLAGS) $(manifest NUMERIC_FLAGS)"
  $x86 $include -o trace_x86_sse2 "$src/bench/trace_calls.cpp" $sources
  $x86 -DCONETOOLS_PORTABLE $include -o trace_x86_scalar "$src/bench/trace_calls.cpp" $sources
}

# Cycles of one call on a model: the trace's instructions, calls as plain
# branches (llvm-mca gives a call 100 cycles).
cycles() {  # program module cpu
  local program=$1 module=$2 cpu=$3 mark triple=aarch64 run=(qemu-aarch64)
  if [[ $program == trace_x86* ]]; then
    triple=x86_64 run=(qemu-x86_64 -cpu Nehalem)  # SSE2, no AVX: the SSE2 target
  fi
  mark=$("$llvm_nm" "$program" | awk '/ traceMark$/ {print $1}')
  if [ ! -s "$program-$module.s" ]; then
    QEMU_LD_PREFIX=/usr/aarch64-linux-gnu "${run[@]}" -d in_asm,exec,nochain -D "$program-$module.log" \
        "./$program" "$module" "$groups" "$members" > /dev/null
    python3 "$src/bench/trace_stream.py" "$program-$module.log" "$mark" 2> /dev/null \
        | "$llvm_mc" --disassemble -triple=$triple 2> /dev/null \
        | sed -e '/^[[:space:]]*\.text/d' -e 's/^\([[:space:]]*\)bl\([[:space:]]\)/\1b\2/' \
              -e 's/^\([[:space:]]*\)blr\([[:space:]]\)/\1br\2/' -e 's/^\([[:space:]]*\)callq\([[:space:]]\)/\1jmp\2/' \
        > "$program-$module.s"
    rm -f "$program-$module.log"
  fi
  "$llvm_mca" -mtriple=$triple -mcpu="$cpu" -iterations=1 "$program-$module.s" 2> /dev/null \
      | awk '/^Total Cycles:/ {print $3}'
}

# One line: a model's cycles a group for the floor, the scalar code and the
# lanes, with their ratios.
row() {  # label cpu module scalar-program lanes-program
  local label=$1 cpu=$2 module=$3 floor scalar lanes
  floor=$(cycles "$5" floor "$cpu")
  scalar=$(cycles "$4" "$module" "$cpu")
  lanes=$(cycles "$5" "$module" "$cpu")
  awk -v label="$label" -v module="$module" -v f="$floor" -v s="$scalar" -v n="$lanes" -v g="$groups" 'BEGIN {
    printf "%-22s %-10s %7.1f %9.1f (%5.2fx) %9.1f (%5.2fx) %10.2fx\n", label, module, f / g, s / g, s / f, n / g, n / f, s / n
  }'
}

zen=$( { "$llvm_mca" -mtriple=x86_64 -mcpu=help 2>&1 || true; } | grep -o 'znver[0-9]' | sort -V | tail -n 1)
echo "Estimated by llvm-mca $("$llvm_mca" --version | sed -n 's/.*LLVM version //p') from qemu traces, not measured:"
echo "$groups random groups of $members; cycles a group, in brackets the ratio to the floor"
echo "(LLVM's model of the Apple M1 is that of Apple's first 64-bit core)"
printf '%-22s %-10s %7s %19s %19s %11s\n' model module floor "scalar code" lanes "lanes' gain"
for module in boxclamp ballshrink; do
  row "Apple M1 (NEON)" apple-m1 "$module" trace_scalar trace_neon
  row "Neoverse N1 (NEON)" neoverse-n1 "$module" trace_scalar trace_neon
  row "x86-64 $zen (SSE2)" "$zen" "$module" trace_x86_scalar trace_x86_sse2
done
