// The max-norm rule's pass over a group's members (gathered_group.h), with
// the level search while they come in order, and the members of a large
// group that came out of order read eight to a register with AVX-512, four
// with AVX2.
#include <math.h>
#include <string.h>

#include "../common/instruction_sets.h"
#include "../common/lanes.h"
#include "gathered_group.h"
#include "lane_reduction.h"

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
    const LaneReduction<W> largestOfLanes(largestLanes), sumOfLanes(sumLanes);
    // The caller's scalar code would run slowly with the upper halves of the
    // registers left in use (see finishKeepAbove).
    clearUpperHalves();
    group.largest = larger(largestOfLanes.largest(), group.largest);
    group.sumEstimate += sumOfLanes.sum();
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
        gatherMembers(x, members, first, group.k, memberValues, group.largest, group.sumEstimate, tailLargestSum);
        return;
    }
#else
    (void)set;
#endif
    gatherMembers(x, members, first, group.k, memberValues, group.largest, group.sumEstimate, group.laneLargestSum);
}

// Smaller groups are gathered without the search: their sort costs little,
// and a branch that breaks off at a random place costs them more.
constexpr int32_t searchWhileGatheringFrom = 32;

GatheredGroup gatherGroup(InstructionSet set, const GroupLayout &layout, int32_t g, double *memberValues)
{
    const double *x = layout.x;
    const int32_t *members = layout.groupMembers + layout.groupStart[g];
    const int32_t k = groupSize(layout, g);
    const double t = x[layout.n + g];
    GatheredGroup group{k, -HUGE_VAL, 0.0, -HUGE_VAL, 4, false, Level{false, 0.0, 0.0}};
    if (k < searchWhileGatheringFrom) {
        gatherMembers(x, members, 0, k, memberValues, group.largest, group.sumEstimate, group.laneLargestSum);
        return group;
    }

    // The search over the sorted magnitudes m_0 >= m_1 >= ... then the
    // appended 0, level l tried once m_{l+1} is read. previous is m_{i-1}.
    memberValues[0] = x[members[0]];
    double previous = fabs(memberValues[0]);
    group.largest = larger(previous, -HUGE_VAL);  // m_0, in order; a NaN magnitude loses
    LevelSearch search(t);
    int32_t i = 1;
    for (; i < k; ++i) {
        // Member i's level adds m_{i-1} and has m_i next: four at a time
        // while they all fail for certain.
        while (i + 4 <= k) {
            const double values[4] = {x[members[i]], x[members[i + 1]], x[members[i + 2]], x[members[i + 3]]};
            const double next[4] = {fabs(values[0]), fabs(values[1]), fabs(values[2]), fabs(values[3])};
            const double current[4] = {previous, next[0], next[1], next[2]};
            if (!search.skipFour(current, next))
                break;
            for (int j = 0; j < 4; ++j)
                memberValues[i + j] = values[j];
            previous = next[3];
            i += 4;
        }
        if (i == k)
            break;
        const double value = x[members[i]];
        const double magnitude = fabs(value);
        if (!(magnitude <= previous))
            break;  // out of order, or a NaN: the pass goes on without the search
        memberValues[i] = value;
        double c;
        if (search.passes(previous, magnitude, c)) {
            // Settled at l = i - 1, as long as none after m_i exceeds it.
            group.sumEstimate = search.s + magnitude;  // the magnitudes read so far
            int32_t rest = i + 1;
            group.searched = gatherMembersWhile<true>(x, members, rest, k, memberValues, group.largest,
                                                      group.sumEstimate, group.laneLargestSum, magnitude);
            if (!group.searched)
                gatherMembersOnPath(set, x, members, rest, memberValues, group);
            group.level = Level{true, c, previous};
            return group;
        }
        previous = magnitude;
    }
    group.sumEstimate = search.s + previous;  // the magnitudes read so far
    if (i == k) {
        // All in order: the last level's next is the appended 0.
        double c;
        group.searched = true;
        if (search.passes(previous, 0.0, c))
            group.level = Level{true, c, previous};
        return group;
    }
    gatherMembersOnPath(set, x, members, i, memberValues, group);
    return group;
}

}  // namespace detail
}  // namespace conetools
