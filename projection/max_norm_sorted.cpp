// The documented max-norm search: every magnitude, and a 0, sorted into
// non-increasing order by the documented quicksort, then searched prefix by
// prefix. Its pivot and scan steps are kept exactly, since they decide where
// a NaN magnitude lands, and so the outcome of a group that holds one; the
// faster candidate search reproduces these bits for every other group.
#include "max_norm_detail.h"

namespace conetools {
namespace detail {

int32_t partition(double *values, int32_t lo, int32_t hi)
{
    const double pivot = values[lo];
    int32_t i = lo;
    int32_t j = hi + 1;
    for (;;) {
        ++i;
        while (i <= hi && values[i] >= pivot)
            ++i;
        --j;
        while (pivot > values[j])  // stops at lo at the latest: pivot > pivot is false
            --j;
        if (i >= j)
            break;
        const double swapped = values[i];
        values[i] = values[j];
        values[j] = swapped;
    }
    values[lo] = values[j];
    values[j] = pivot;
    return j;
}

void quickSort(double *values, int32_t lo, int32_t hi)
{
    // The two sides are disjoint, so sorting them in either order gives the
    // same arrangement; recursing into the smaller one bounds the depth by
    // log2 of the range even when every partition is lopsided.
    while (lo < hi) {
        const int32_t q = partition(values, lo, hi);
        if (q - lo < hi - q) {
            quickSort(values, lo, q - 1);
            lo = q + 1;
        } else {
            quickSort(values, q + 1, hi);
            hi = q - 1;
        }
    }
}

void projectSorted(const GroupLayout &layout, int32_t g, double *y, const MaxNormScratch &scratch, int32_t k)
{
    double *magnitudes = scratch.magnitudes;
    for (int32_t i = 0; i < k; ++i)
        magnitudes[i] = absolute(scratch.memberValues[i]);
    magnitudes[k] = 0.0;
    quickSort(magnitudes, 0, k);
    SortedOrder order{magnitudes, 0, k + 1, 0.0};
    const Level level = searchLevel(layout.x[layout.n + g], k, order);
    if (level.found)
        clipGroup(layout, g, y, scratch.memberValues, level.c, level.cutoff);
    else
        zeroGroup(layout, g, y);
}

}  // namespace detail
}  // namespace conetools
