// Second-order cone projection of one group (w, t). With norm = ||w||_2:
// inside (norm <= t) copies the pair; otherwise c = (norm + t) / 2, and a
// negative c means the pair lies in the polar cone and projects to zero;
// else the members are scaled onto norm c and the bound becomes c.
//
// The operation order is fixed so every build gives the same bits: squares
// summed in member order from +0.0, a correctly rounded sqrt, and each member
// computed as (c * x[m]) / norm, product first. The operands of each sum and
// product stay in the written order (ordered_ops.h), which decides the NaN
// that comes out when two meet: s + x*x, norm + t, c * x.
#include "conetools/euclidean_rule.h"

#include <math.h>

#include "ordered_ops.h"

namespace conetools {

void projectEuclideanGroup(const GroupLayout &layout, int32_t g, double *y)
{
    const double *x = layout.x;
    const int32_t *members = layout.groupMembers;
    const int32_t first = layout.groupStart[g];
    const int32_t end = layout.groupStart[g + 1];

    double s = 0.0;
    for (int32_t p = first; p < end; ++p) {
        const double value = x[members[p]];
        s = detail::orderedAdd(s, value * value);
    }
    const double norm = sqrt(s);
    const double t = x[layout.n + g];

    if (norm <= t) {
        for (int32_t p = first; p < end; ++p)
            y[members[p]] = x[members[p]];
        y[layout.n + g] = t;
        return;
    }

    const double c = detail::orderedAdd(norm, t) / 2;
    if (c < 0) {
        for (int32_t p = first; p < end; ++p)
            y[members[p]] = 0.0;
        y[layout.n + g] = 0.0;
        return;
    }

    for (int32_t p = first; p < end; ++p) {
        const int32_t m = members[p];
        y[m] = detail::orderedMul(c, x[m]) / norm;
    }
    y[layout.n + g] = c;
}

}  // namespace conetools
