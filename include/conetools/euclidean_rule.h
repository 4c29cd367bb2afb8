// The per-group rule of ballshrink: Euclidean projection of (w, t) onto the
// second-order cone { (v, tau) : ||v||_2 <= tau }. It needs no scratch.
#ifndef CONETOOLS_EUCLIDEAN_RULE_H
#define CONETOOLS_EUCLIDEAN_RULE_H

#include <stdint.h>

#include "group_layout.h"

namespace conetools {

void projectEuclideanGroup(const GroupLayout &layout, int32_t g, double *y);

// The whole call: what projectGroups gives with projectEuclideanGroup, bit
// for bit, with consecutive groups of equal size projected side by side in
// vector lanes where the processor has them. y holds n + G doubles.
void projectEuclideanGroups(const GroupLayout &layout, double *y);

}  // namespace conetools

#endif
