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

#include "euclidean_detail.h"

namespace conetools {

void projectEuclideanGroup(const GroupLayout &layout, int32_t g, double *y)
{
    detail::projectEuclideanGroupWith(layout, g, y, [&](int32_t first, int32_t end, double c, double norm) {
        detail::scaleMembers(layout, first, end, c, norm, y);
    });
}

}  // namespace conetools
