// All groups of a ballshrink call, several side by side: consecutive groups
// of equal size (up to laneGroupLimit members) go into one vector register
// per member position, a group per lane, 2 (SSE2, NEON) or 4 (AVX2, AVX-512) at
// once. Each lane computes exactly what projectEuclideanGroup computes: the
// squares summed in member order from +0.0, a correctly rounded sqrt,
// c = (norm + t) / 2, each member (c * x) / norm, with the operands of every
// sum and product in the written order, as the scalar rule keeps them
// (ordered_ops.h); IEEE operations give the same bits in any lane. Results
// are written back group by group in ascending order, so a variable in
// several groups keeps the later group's value, as with one group at a time.
// Other groups take the scalar rule, large ones with their members scaled
// 8 (AVX-512), 4 (AVX2) or 2 (SSE2, NEON) at a time.
#include "conetools/euclidean_rule.h"
#include "euclidean_detail.h"

#define CONETOOLS_TARGET_BODY "../euclidean/per_target/body.h"
#include "../common/for_each_target.h"

namespace conetools {

void projectEuclideanGroups(const GroupLayout &layout, double *y)
{
    detail::projectEuclideanGroupsOn(detail::widestTarget(), layout, y);
}

void detail::projectEuclideanGroupsOn(Target target, const GroupLayout &layout, double *y)
{
    // The target, chosen once for the call.
    CONETOOLS_ON_TARGET(target, projectCall(layout, y))
}

}  // namespace conetools
