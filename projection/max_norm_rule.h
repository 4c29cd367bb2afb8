// The per-group rule of boxclamp: Euclidean projection of (w, t) onto the
// max-norm cone { (v, tau) : |v_i| <= tau for every i }.
#ifndef PROJECTION_MAX_NORM_RULE_H
#define PROJECTION_MAX_NORM_RULE_H

#include <stdint.h>

#include "group_layout.h"

// Room past a group's magnitudes that the sort of a few candidates fills
// with -inf, so that it runs without branches on their count.
const int32_t magnitudePadding = 8;

// Scratch for one call, shared by its groups: memberValues holds at least the
// largest group's k entries, magnitudes at least k + 1 + magnitudePadding.
void projectMaxNormGroup(const GroupLayout &layout, int32_t g, double *y,
                         double *memberValues, double *magnitudes);

// The documented steps with the sort on every outside group: the reference
// the heap search is checked against, and the path for NaN magnitudes.
void projectMaxNormGroupSorted(const GroupLayout &layout, int32_t g, double *y,
                               double *memberValues, double *magnitudes);

// value when value >= 0, else -value: absolute(-0.0) is -0.0, a NaN stays NaN.
inline double absolute(double value)
{
    return value >= 0 ? value : -value;
}

// Sorts values[lo..hi] (inclusive) into non-increasing order in place.
void quickSort(double *values, int32_t lo, int32_t hi);

// Hoare partition around the first element; returns the pivot's final index.
int32_t partition(double *values, int32_t lo, int32_t hi);

#endif
