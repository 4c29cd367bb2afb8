// Reading the members of a large group that came out of order, on the
// widest path there is (see gatherGroup): with AVX-512, eight to a register.
#include <math.h>
#include <string.h>

#include "eight_lanes.h"
#include "instruction_sets.h"
#include "lanes.h"
#include "max_norm_detail.h"

namespace conetools {
namespace detail {

namespace {

#if CONETOOLS_LANES
// gatherMembers eight at a time: each register built from scalar loads,
// stored whole, its magnitudes' maxima and sums kept per lane (neither
// needs an order; a NaN magnitude loses each maximum as in the scalar
// pass, and makes the sum NaN). Returns where it stopped.
__attribute__((target("avx512f"))) int32_t gatherEightsWithAvx512(const double *x, const int32_t *members,
                                                                   int32_t first, double *memberValues,
                                                                   GatheredGroup &group)
{
    const int32_t k = group.k;
    typedef Lanes<8>::Vector Vector;
    Vector largestLanes = Vector{} - HUGE_VAL, sumLanes = {};
    int32_t i = first;
    for (; i + 8 <= k; i += 8) {
        Vector value;
        gatherPositions(value, x, members, i, std::make_index_sequence<8>());
        memcpy(memberValues + i, &value, sizeof value);
        const Vector magnitude = (Vector)((Lanes<8>::Mask)value & 0x7fffffffffffffffLL);
        largestLanes = magnitude > largestLanes ? magnitude : largestLanes;
        sumLanes = sumLanes + magnitude;
    }
    const EightLanes largestOfLanes((__m512d)largestLanes), sumOfLanes((__m512d)sumLanes);
    // The caller's scalar code would run slowly with the upper halves of the
    // registers left in use (see keepAboveWithAvx512).
    _mm256_zeroupper();
    group.largest = larger(largestOfLanes.largest(), group.largest);
    group.sum += sumOfLanes.sum();
    group.laneLargestSum = largestOfLanes.sum();
    group.lanes = 8;
    return i;
}
#endif

}  // namespace

void gatherMembersOnPath(const double *x, const int32_t *members, int32_t first, double *memberValues,
                         GatheredGroup &group)
{
#if CONETOOLS_LANES
    if (activeInstructionSet() == InstructionSet::avx512) {
        first = gatherEightsWithAvx512(x, members, first, memberValues, group);
        double tailLargestSum;  // the eight lanes' bound is kept
        gatherMembers(x, members, first, group.k, memberValues, group.largest, group.sum, tailLargestSum);
        return;
    }
#endif
    gatherMembers(x, members, first, group.k, memberValues, group.largest, group.sum, group.laneLargestSum);
}

}  // namespace detail
}  // namespace conetools
