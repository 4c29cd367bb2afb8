// Reading the members of a large group that came out of order, on the
// widest path there is (see gatherGroup): eight to a register with AVX-512,
// four with AVX2.
#include <math.h>
#include <string.h>

#include "../common/instruction_sets.h"
#include "lane_values.h"
#include "../common/lanes.h"
#include "max_norm_detail.h"

namespace conetools {
namespace detail {

namespace {

#if CONETOOLS_LANES
// gatherMembers W at a time: each register built from scalar loads, stored
// whole, its magnitudes' maxima and sums kept per lane (neither needs an
// order; a NaN magnitude loses each maximum as in the scalar pass, and
// makes the sum NaN). Returns where it stopped.
template <int W>
__attribute__((always_inline)) inline int32_t gatherInLanes(const double *x, const int32_t *members, int32_t first,
                                                            double *memberValues, GatheredGroup &group)
{
    const int32_t k = group.k;
    typedef typename Lanes<W>::Vector Vector;
    Vector largestLanes = Vector{} - HUGE_VAL, sumLanes = {};
    int32_t i = first;
    for (; i + W <= k; i += W) {
        Vector value;
        gatherPositions(value, x, members, i, MakeIndexSequence<W>());
        memcpy(memberValues + i, &value, sizeof value);
        const Vector magnitude = (Vector)((typename Lanes<W>::Mask)value & 0x7fffffffffffffffLL);
        largestLanes = magnitude > largestLanes ? magnitude : largestLanes;
        sumLanes = sumLanes + magnitude;
    }
    const LaneValues<W> largestOfLanes(largestLanes), sumOfLanes(sumLanes);
    // The caller's scalar code would run slowly with the upper halves of the
    // registers left in use (see finishKeepAbove).
    clearUpperHalves();
    group.largest = larger(largestOfLanes.largest(), group.largest);
    group.sum += sumOfLanes.sum();
    group.laneLargestSum = largestOfLanes.sum();
    group.lanes = W;
    return i;
}

__attribute__((target("avx512f"))) int32_t gatherEightsWithAvx512(const double *x, const int32_t *members,
                                                                   int32_t first, double *memberValues,
                                                                   GatheredGroup &group)
{
    return gatherInLanes<8>(x, members, first, memberValues, group);
}

__attribute__((target("avx2"))) int32_t gatherFoursWithAvx2(const double *x, const int32_t *members, int32_t first,
                                                             double *memberValues, GatheredGroup &group)
{
    return gatherInLanes<4>(x, members, first, memberValues, group);
}
#endif

}  // namespace

void gatherMembersOnPath(InstructionSet set, const double *x, const int32_t *members, int32_t first,
                         double *memberValues, GatheredGroup &group)
{
#if CONETOOLS_LANES
    if (set == InstructionSet::avx512 || set == InstructionSet::avx2) {
        first = set == InstructionSet::avx512 ? gatherEightsWithAvx512(x, members, first, memberValues, group)
                                              : gatherFoursWithAvx2(x, members, first, memberValues, group);
        double tailLargestSum;  // the lanes' bound is kept
        gatherMembers(x, members, first, group.k, memberValues, group.largest, group.sum, tailLargestSum);
        return;
    }
#else
    (void)set;
#endif
    gatherMembers(x, members, first, group.k, memberValues, group.largest, group.sum, group.laneLargestSum);
}

}  // namespace detail
}  // namespace conetools
