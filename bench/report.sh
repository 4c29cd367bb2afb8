#!/bin/bash
# Prints the kernel benchmark ratios (each against its floor from the same
# run; of nine repetitions, which ran in random order among those of every
# benchmark, the least time of each and, beside it, the median), then the
# ratios of the benchmarks that call the kernel and the floor in turn (the
# median, over the calls of a repetition, of the kernel's time over the
# floor's; of nine repetitions, the median and the least), and plots time
# against group size into build/bench/groups.png. The scatter floor adds the
# write of y at every member position, which every projection makes and the
# floor does not.
# Usage: report.sh RESULTS_CSV PAIRED_CSV OUT_DIR
set -euo pipefail
csv=$1
paired=$2
out=$3
# column CSV NAME: the position of the column whose header is "NAME".
column() { head -1 "$1" | tr ',' '\n' | grep -nx "\"\?$2\"\?" | cut -d: -f1; }
time_column=$(column "$csv" cpu_time)
# time_of NAME [STATISTIC]: least by default.
time_of() { grep -F "\"$1_${2:-least}\"" "$csv" | head -1 | cut -d, -f"$time_column"; }
ratio() { awk -v a="$(time_of "$1" "$3")" -v b="$(time_of "$2" "$3")" 'BEGIN { printf "%10.1f", a / b }'; }
# A path the processor lacks has no times (its benchmarks stop with an
# error); its rows say so rather than show a ratio.
absent='%-58s %21s  (not on this processor)\n'
printf '%-58s %10s %10s  %s\n' "kernel (layout)" "best" "median" "against"
row() {
  if [ -z "$(time_of "$2")" ]; then
    printf "$absent" "$1" "-"
    return
  fi
  printf '%-58s %s %s  %s\n' "$1" "$(ratio "$2" "$3" least)" "$(ratio "$2" "$3" median)" "$4"
}
row "boxclamp, 10,000 groups of 10, scalar search" "BM_Boxclamp<false>/10000/10/0" "BM_Floor/10000/10/0" floor
# What the entry runs, on each instruction-set path.
paths=(SSE2 AVX2 AVX-512)
for p in 0 1 2; do
  row "boxclamp, 10,000 groups of 10, ${paths[$p]}" "BM_BoxclampLanes/10000/10/0/$p" "BM_Floor/10000/10/0" floor
  row "boxclamp, 100 groups of 1,000, ${paths[$p]}" "BM_BoxclampLanes/100/1000/0/$p" "BM_Floor/100/1000/0" floor
  row "boxclamp, 100 groups of 1,000 nearly equal, ${paths[$p]}" "BM_BoxclampLanes/100/1000/3/$p" "BM_Floor/100/1000/0" floor
  row "boxclamp, one group of 100,000 equal, ${paths[$p]}" "BM_BoxclampLanes/1/100000/1/$p" "BM_Floor/1/100000/1" floor
  row "boxclamp, one group of 100,000 sorted, ${paths[$p]}" "BM_BoxclampLanes/1/100000/2/$p" "BM_Floor/1/100000/2" floor
done
row "boxclamp's least for 100,000 equal (scatter, ordered sum)" "BM_BoxclampLeast/1/100000/1" "BM_Floor/1/100000/1" floor
row "documented sort, 100,000 equal" "BM_Boxclamp<true>/1/100000/1/iterations:1" "BM_Boxclamp<false>/1/100000/1" "fast path"
row "documented sort, 100,000 sorted" "BM_Boxclamp<true>/1/100000/2/iterations:1" "BM_Boxclamp<false>/1/100000/2" "fast path"
row "boxclamp, 10,000 groups of 10" "BM_Boxclamp<false>/10000/10/0" "BM_ScatterFloor/10000/10/0" "scatter floor"
row "boxclamp, 100 groups of 1,000" "BM_Boxclamp<false>/100/1000/0" "BM_ScatterFloor/100/1000/0" "scatter floor"
row "ballshrink, 10,000 groups of 10" "BM_Ballshrink/10000/10/0" "BM_Floor/10000/10/0" floor
for p in 0 1 2; do
  row "ballshrink, 10,000 groups of 10, ${paths[$p]} lanes" "BM_BallshrinkLanes/10000/10/0/$p" "BM_Floor/10000/10/0" floor
done
row "ballshrink, 100 groups of 1,000" "BM_Ballshrink/100/1000/0" "BM_Floor/100/1000/0" floor
for p in 0 1 2; do
  row "ballshrink, 100 groups of 1,000, ${paths[$p]}" "BM_BallshrinkLanes/100/1000/0/$p" "BM_Floor/100/1000/0" floor
done
row "ballshrink's ordered sum of squares alone, 100 x 1,000" "BM_BallshrinkSumChain/100/1000/0" "BM_Floor/100/1000/0" floor
row "ballshrink, one group of 100,000 equal" "BM_Ballshrink/1/100000/1" "BM_Floor/1/100000/1" floor
row "ballshrink, 10,000 groups of 10" "BM_Ballshrink/10000/10/0" "BM_ScatterFloor/10000/10/0" "scatter floor"
for p in 0 1 2; do
  row "ballshrink, 10,000 groups of 10, ${paths[$p]} lanes" "BM_BallshrinkLanes/10000/10/0/$p" "BM_ScatterFloor/10000/10/0" "scatter floor"
done
row "ballshrink, 100 groups of 1,000" "BM_Ballshrink/100/1000/0" "BM_ScatterFloor/100/1000/0" "scatter floor"
row "scatter floor, 10,000 groups of 10" "BM_ScatterFloor/10000/10/0" "BM_Floor/10000/10/0" floor
row "pairstash, m = 1,000,000, 10 columns" "BM_Pairstash/1000000/10" "BM_PairstashMemcpy/1000000" memcpy
row "pairstash, m = 1,000,000, 1,000 columns" "BM_Pairstash/1000000/1000" "BM_PairstashMemcpy/1000000" memcpy
row "pairstash, m = 1,000,000, 10 columns" "BM_Pairstash/1000000/10" "BM_PairstashColumnCopies/1000000/10" "2 memcpy to the column"
row "pairstash, 1,000 against 10 columns" "BM_Pairstash/1000000/1000" "BM_Pairstash/1000000/10" "10 columns"

# The paired ratios: the counter "ratio" of a paired benchmark's statistic.
ratio_column=$(column "$paired" ratio)
paired_of() { grep -F "\"$1_$2\"" "$paired" | head -1 | cut -d, -f"$ratio_column"; }
echo
printf '%-58s %10s %10s  %s\n' "kernel (layout), called in turn with the floor" "median" "least" "against"
paired_row() {
  if [ -z "$(paired_of "$2" median)" ]; then
    printf "$absent" "$1" "-"
    return
  fi
  printf '%-58s %10.1f %10.1f  %s\n' "$1" "$(paired_of "$2" median)" "$(paired_of "$2" least)" floor
}
for p in 0 1 2; do
  paired_row "boxclamp, 10,000 groups of 10, ${paths[$p]}" "BM_PairedBoxclamp/10000/10/0/$p"
  paired_row "boxclamp, 100 groups of 1,000, ${paths[$p]}" "BM_PairedBoxclamp/100/1000/0/$p"
  paired_row "boxclamp, one group of 100,000 equal, ${paths[$p]}" "BM_PairedBoxclamp/1/100000/1/$p"
  paired_row "boxclamp, one group of 100,000 sorted, ${paths[$p]}" "BM_PairedBoxclamp/1/100000/2/$p"
  paired_row "boxclamp, 1,000 groups of 100 nearly equal, ${paths[$p]}" "BM_PairedBoxclamp/1000/100/3/$p"
  paired_row "boxclamp, 100 groups of 1,000 nearly equal, ${paths[$p]}" "BM_PairedBoxclamp/100/1000/3/$p"
  paired_row "boxclamp, 10 groups of 10,000 nearly equal, ${paths[$p]}" "BM_PairedBoxclamp/10/10000/3/$p"
  paired_row "boxclamp, 100 groups of 1,000 a few raised, ${paths[$p]}" "BM_PairedBoxclamp/100/1000/4/$p"
  paired_row "boxclamp, 100 groups of 1,000 uniform, ${paths[$p]}" "BM_PairedBoxclamp/100/1000/5/$p"
  paired_row "boxclamp, 1,000 groups of 100 exponential, ${paths[$p]}" "BM_PairedBoxclamp/1000/100/6/$p"
  paired_row "ballshrink, 10,000 groups of 10, ${paths[$p]}" "BM_PairedBallshrink/10000/10/0/$p"
  paired_row "ballshrink, 100 groups of 1,000, ${paths[$p]}" "BM_PairedBallshrink/100/1000/0/$p"
done

# The calls solvers make (bench/solver_calls.h), by workload and phase.
workloads=("boxclamp, solver's groups of 10" "boxclamp, solver's groups of 20" "boxclamp, solver's groups of 50"
           "ballshrink, solver's groups of 3-20")
phases=("first 10" "middle" "last 10%")
for p in 0 1 2; do
  for w in 0 1 2 3; do
    for phase in 0 1 2; do
      paired_row "${workloads[$w]}, ${phases[$phase]}, ${paths[$p]}" "BM_PairedSolverCalls/$w/$phase/$p"
    done
  done
done

data=$out/groups.dat
: > "$data"
for k in 1000 2000 4000 8000 16000 32000; do
  echo "$k $(time_of "BM_Boxclamp<true>/1/$k/2/iterations:1") $(time_of "BM_Boxclamp<false>/1/$k/2") $(time_of "BM_Floor/1/$k/2")" >> "$data"
done
gnuplot <<PLOT
set terminal png size 800,500
set output "$out/groups.png"
set title "boxclamp, one group of sorted magnitudes"
set xlabel "group size k"
set ylabel "time per call (ns)"
set logscale xy
set key top left
plot "$data" using 1:2 with linespoints title "documented sort", \
     "$data" using 1:3 with linespoints title "fast path", \
     "$data" using 1:4 with linespoints title "floor (copy + member reads)"
PLOT
echo "plot: $out/groups.png" >&2
