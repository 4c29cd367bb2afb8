// The documented max-norm search (documented_sort.cpp): every magnitude and
// a 0 sorted into non-increasing order by the documented quicksort, then
// searched level by level. Its pivot and scan steps are kept exactly, since
// they decide where a NaN magnitude lands, and so the outcome of a group
// that holds one.
#ifndef CONETOOLS_DOCUMENTED_SORT_H
#define CONETOOLS_DOCUMENTED_SORT_H

#include <stdint.h>

#include "conetools/max_norm_rule.h"

namespace conetools {
namespace detail {

// value when value >= 0, else -value: absolute(-0.0) is -0.0, a NaN's sign
// flips.
inline double absolute(double value)
{
    return value >= 0 ? value : -value;
}

// Hoare partition of values[lo..hi] around the first element; returns the
// pivot's final index.
int32_t partition(double *values, int32_t lo, int32_t hi);

// Sorts values[lo..hi] (inclusive) into non-increasing order in place.
void quickSort(double *values, int32_t lo, int32_t hi);

// How much of the documented arrangement projectSorted builds.
enum class Arrangement {
    whole,      // the documented quicksort over everything: the reference
    upToNaN,    // as far as the search reads it, for a group with a NaN magnitude
};

// The outcome of group g, outside the cone, whose k member values are in
// scratch.memberValues, from the search over its magnitudes in the
// documented arrangement. upToNaN gives the same bits as whole (see
// arrangeUpToNaN) and runs the documented steps only where a NaN is.
void projectSorted(const GroupLayout &layout, int32_t g, double *y, const MaxNormScratch &scratch, int32_t k,
                   Arrangement arrangement);

}  // namespace detail
}  // namespace conetools

#endif
