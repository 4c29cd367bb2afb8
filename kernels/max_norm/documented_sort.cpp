// The documented max-norm search (documented_sort.h). The candidate search
// reproduces its bits for every group without a NaN magnitude, and the
// arrangement up to the first NaN for groups with one.
#include <math.h>

#include "documented_sort.h"
#include "group_outcome.h"
#include "level_search.h"
#include "magnitude_sort.h"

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

namespace {

// The search over magnitudes[0 .. k] in the documented arrangement, and the
// group's outcome.
void searchArranged(const GroupLayout &layout, int32_t g, double *y, const MaxNormScratch &scratch, int32_t k)
{
    Level level;
    searchLevels(layout.x[layout.n + g], k, scratch.magnitudes, k + 1, 0.0, Order::arranged, level);
    if (level.found)
        clipGroup(layout, g, y, scratch.memberValues, level.c, level.cutoff);
    else
        zeroGroup(layout, g, y);
}

bool holdsNaN(const double *values, int32_t lo, int32_t hi)
{
    for (int32_t i = lo; i <= hi; ++i)
        if (values[i] != values[i])
            return true;
    return false;
}

// The documented quicksort's arrangement of values[lo..hi] as far as the
// search reads it: up to its first NaN (6). Partitions whose range holds a
// NaN run the documented steps, which decide where the NaN goes; a range
// without one is sorted by any means (2), with magnitudes taken by fabs so
// that there is no -0.0 to tell apart. On sorted or equal magnitudes the
// documented sort is quadratic, and most of it goes into ranges past the
// NaN or without one.
void arrangeUpToNaN(double *values, int32_t lo, int32_t hi, double *spare)
{
    while (lo < hi) {
        if (!holdsNaN(values, lo, hi)) {
            sortMagnitudesDescending(values + lo, hi - lo + 1, spare);
            return;
        }
        const int32_t q = partition(values, lo, hi);
        if (holdsNaN(values, lo, q - 1)) {
            hi = q - 1;
            continue;
        }
        sortMagnitudesDescending(values + lo, q - lo, spare);
        if (values[q] != values[q])
            return;
        lo = q + 1;
    }
}

}  // namespace

void projectSorted(const GroupLayout &layout, int32_t g, double *y, const MaxNormScratch &scratch, int32_t k,
                   Arrangement arrangement)
{
    double *magnitudes = scratch.magnitudes;
    if (arrangement == Arrangement::whole) {
        for (int32_t i = 0; i < k; ++i)
            magnitudes[i] = absolute(scratch.memberValues[i]);
        magnitudes[k] = 0.0;
        quickSort(magnitudes, 0, k);
    } else {
        for (int32_t i = 0; i < k; ++i)
            magnitudes[i] = fabs(scratch.memberValues[i]);
        magnitudes[k] = 0.0;
        arrangeUpToNaN(magnitudes, 0, k, magnitudes + k + 1);
    }
    searchArranged(layout, g, y, scratch, k);
}

}  // namespace detail
}  // namespace conetools
