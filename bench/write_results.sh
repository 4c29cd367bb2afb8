#!/bin/bash
# Writes bench/RESULTS.md from one make bench run: the kernel ratios
# (report.sh) and the Octave comparison (host_compare.m), with the date and
# the processor they were measured on. Every ratio compares two times from
# the same run.
# Usage: write_results.sh BENCH_OUT_DIR RESULTS_MD
set -euo pipefail
out=$1
results=$2
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
family=$(sed -n 's/^cpu family[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
model=$(sed -n 's/^model[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
# The vector instruction sets the kernels can choose from here.
sets=SSE2
grep -qw avx2 /proc/cpuinfo && sets="$sets, AVX2"
if grep -qw avx512f /proc/cpuinfo && grep -qw avx512vl /proc/cpuinfo; then
  sets="$sets, AVX-512"
else
  sets="$sets (no AVX-512)"
fi
# The hand-kept section at the end (measurements behind design choices,
# from earlier runs) is carried over as it stands.
kept=$(sed -n '/^## Measurements behind design choices/,$p' "$results" 2>/dev/null || true)
{
  echo "# Benchmark results"
  echo
  echo "Written by \`make bench\` on $(date -u +%Y-%m-%d), $(nproc) cores of $cpu"
  echo "(family $family, model $model; vector paths: $sets)."
  echo "Every benchmark ran nine repetitions, in random order among those of"
  echo "every benchmark, so that a slow spell of this shared machine falls on"
  echo "floors and kernels alike. Each ratio compares two times from this one"
  echo "run: the best of each benchmark's nine, then their medians. Noise only"
  echo "adds time, so the best times are the steadier comparison; even so, two"
  echo "runs minutes apart differ by up to a third. The floor copies x into y and"
  echo "reads x at every member position; the scatter floor also writes y at"
  echo "every member position, which every projection does."
  echo
  echo "The second table comes from benchmarks that call the kernel and the"
  echo "floor in turn, timing each call: each repetition gives the median, over"
  echo "its pairs of calls, of the kernel's time over the floor's, so both calls"
  echo "of a pair meet the same spell of the machine; of nine such repetitions,"
  echo "the median and the least. These are the steadier figures: the first"
  echo "table's ratios compare benchmarks that ran seconds or minutes apart."
  echo
  echo "## Kernels (Google Benchmark), as ratios"
  echo
  echo '```'
  cat "$out/kernels.txt"
  echo '```'
  echo
  echo "## The calls solvers make"
  echo
  echo "Accelerated projected gradient (FISTA, step 1/L, 1,000 iterations from 0;"
  echo "bench/solver_calls.cpp, seeded) on L1,inf multi-task least squares in"
  echo "epigraph form (one group per feature holding its weights for 10, 20 or 50"
  echo "tasks, about 100,000 variables, 150 samples a task, unit-norm columns, 1%"
  echo "of the features active, lambda 0.2 lambda_max), projected by boxclamp, and"
  echo "the group lasso (groups of 3 to 20), projected by ballshrink. The inputs of"
  echo "iterations 1-10, five in the middle and every tenth of the last 100 are"
  echo "kept and timed, at kernel level (the paired rows above) and in Octave,"
  echo "each input in turn, module and floor module called alternately, the best"
  echo "of 15 rounds for each input summed over the phase, on Octave 7.3 here and"
  echo "on 9.4 and 11.3 in the chroots of the package's tests. How each phase's"
  echo "groups come out:"
  echo
  echo '```'
  cat "$out/solver.txt"
  echo '```'
  echo
  # Here first, then the other releases in the order they ran.
  for file in "$out/solver-host.txt" $(ls -tr "$out"/solver-host-*.txt 2>/dev/null); do
    [ -s "$file" ] || continue
    echo '```'
    [ "$file" = "$out/solver-host.txt" ] && echo "Octave $(octave-cli --version 2>/dev/null | sed -n '1s/.* version //p') (Debian $(cat /etc/debian_version)), here"
    cat "$file"
    echo '```'
    echo
  done
  if [ -s "$out/arm64.txt" ]; then
    echo "## 64-bit ARM: estimated, not measured"
    echo
    echo "No 64-bit ARM processor was at hand: these are llvm-mca's estimates of"
    echo "the instructions each call ran under qemu-aarch64 (bench/arm64_estimates.sh),"
    echo "with every branch predicted and every load in the cache. The same estimate"
    echo "of the x86-64 build, last, stands beside the measured SSE2 and scalar rows"
    echo "above as a check of the method."
    echo
    echo '```'
    cat "$out/arm64.txt"
    echo '```'
    echo
  fi
  echo "## The modules in Octave, against a floor module and against Octave code"
  echo
  echo "The floor module (bench/copyfloor.cpp) is called and checks its inputs as"
  echo "the projections do, then only copies x and reads and writes every member once."
  echo "Octave's heap is held steady (make bench sets MALLOC_MMAP_THRESHOLD_,"
  echo "MALLOC_TRIM_THRESHOLD_ and MALLOC_TOP_PAD_): every result array comes from"
  echo "heap pages already mapped, for the floor and the modules alike."
  echo
  echo '```'
  cat "$out/host.txt"
  echo '```'
  echo
  echo "The plot of time against group size is written to \`build/bench/groups.png\`."
  if [ -n "$kept" ]; then
    echo
    printf '%s\n' "$kept"
  fi
} > "$results.new"
mv "$results.new" "$results"
echo "results: $results"
