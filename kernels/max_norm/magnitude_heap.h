// A max-heap over magnitudes that hold no NaN, kept in place in the scratch
// array: the candidate search pops magnitudes in non-increasing order and
// usually stops after a few, so building the heap (linear) and popping
// l + 1 of them costs O(k + l log k) instead of a sort.
#ifndef CONETOOLS_MAGNITUDE_HEAP_H
#define CONETOOLS_MAGNITUDE_HEAP_H

#include <stdint.h>

namespace conetools {
namespace detail {

// Arranges values[0 .. count-1] into a max-heap.
void buildMagnitudeHeap(double *values, int32_t count);

// Removes and returns the largest of values[0 .. count-1] (count >= 1) and
// shrinks count by one; the heap top values[0] is then the next largest.
double popLargestMagnitude(double *values, int32_t &count);

}  // namespace detail
}  // namespace conetools

#endif
