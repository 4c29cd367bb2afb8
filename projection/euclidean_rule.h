// The per-group rule of ballshrink: Euclidean projection of (w, t) onto the
// second-order cone { (v, tau) : ||v||_2 <= tau }.
#ifndef PROJECTION_EUCLIDEAN_RULE_H
#define PROJECTION_EUCLIDEAN_RULE_H

#include <stdint.h>

#include "group_layout.h"

void projectEuclideanGroup(const GroupLayout &layout, int32_t g, double *y);

#endif
