// The max-norm rule's one pass over a group's members (per_target/gather.h):
// their values in member order, their largest magnitude, which tells whether
// the group is inside the cone, and their magnitudes' sum, which is NaN
// exactly when a member is (6 in the argument of max_norm_rule.h). While the
// magnitudes come in non-increasing order, the pass also runs the level
// search over them as they come: in that order they are already sorted, so
// a group whose members are in order (equal or sorted magnitudes) is
// settled in the same pass.
#ifndef CONETOOLS_GATHERED_GROUP_H
#define CONETOOLS_GATHERED_GROUP_H

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "../common/double_selections.h"
#include "../common/targets.h"
#include "../common/lane_gathers.h"
#include "../common/lane_primitives.h"
#include "conetools/group_layout.h"
#include "lane_reduction.h"
#include "level_search.h"

namespace conetools {
namespace detail {

struct GatheredGroup {
    int32_t k;           // member positions of the group
    double largest;      // largest magnitude, NaN members skipped; -inf when there is none
    double smallest;     // smallest magnitude, NaN members skipped; +inf when there is none; not when searched
    double sumEstimate;  // the magnitudes summed in no set order: not the search's sum
    // The largest magnitude of each lane of the out-of-order pass (eight
    // with AVX-512, else four), summed: each lane reads its own members, so
    // these are `lanes` of the group's magnitudes. A lane that read none
    // makes the sum -inf.
    double laneLargestSum;
    int32_t lanes;
    bool searched;       // level is the search's outcome (for a group outside without NaN)
    Level level;
    bool inside(double t) const { return !(largest > t); }
    bool anyNaN() const { return sumEstimate != sumEstimate; }
};

// The members at members[first .. k-1] stored to memberValues, their
// largest and smallest magnitudes and their magnitudes' sum added to
// largest, smallest and sum. Without branches, and with four running
// maxima, minima and sums (none needs an order), so that the loads of the
// members overlap rather than wait on one chain of additions. fabs differs
// from the documented |w| only in the sign of a zero or a NaN, which no
// comparison here can see.
// laneLargestSum is set to the four maxima summed (see GatheredGroup).
// With stopAbove, it stops after the four (or, at the end, the one) that
// hold a magnitude above below, with first moved past them, and returns
// false; it returns true when it took all. It then leaves smallest as it
// is: the caller needs it only when the pass stops (smallestMagnitude).
template <bool stopAbove>
inline bool gatherMembersWhile(const double *x, const int32_t *members, int32_t &first, int32_t k,
                               double *memberValues, double &largest, double &smallest, double &sum,
                               double &laneLargestSum, double below = 0.0)
{
    double largest0 = largest, largest1 = -HUGE_VAL, largest2 = -HUGE_VAL, largest3 = -HUGE_VAL;
    double smallest0 = smallest, smallest1 = HUGE_VAL, smallest2 = HUGE_VAL, smallest3 = HUGE_VAL;
    double sum0 = sum, sum1 = 0.0, sum2 = 0.0, sum3 = 0.0;
    bool atMost = true;
    int32_t i = first;
    for (; atMost && i + 4 <= k; i += 4) {
        const double v0 = x[members[i]], v1 = x[members[i + 1]], v2 = x[members[i + 2]], v3 = x[members[i + 3]];
        memberValues[i] = v0;
        memberValues[i + 1] = v1;
        memberValues[i + 2] = v2;
        memberValues[i + 3] = v3;
        largest0 = larger(fabs(v0), largest0);  // a NaN magnitude loses
        largest1 = larger(fabs(v1), largest1);
        largest2 = larger(fabs(v2), largest2);
        largest3 = larger(fabs(v3), largest3);
        if (!stopAbove) {
            smallest0 = smaller(fabs(v0), smallest0);  // a NaN magnitude loses
            smallest1 = smaller(fabs(v1), smallest1);
            smallest2 = smaller(fabs(v2), smallest2);
            smallest3 = smaller(fabs(v3), smallest3);
        }
        sum0 += fabs(v0);
        sum1 += fabs(v1);
        sum2 += fabs(v2);
        sum3 += fabs(v3);
        if (stopAbove)
            atMost = static_cast<int>(fabs(v0) <= below) & static_cast<int>(fabs(v1) <= below) &
                     static_cast<int>(fabs(v2) <= below) & static_cast<int>(fabs(v3) <= below);
    }
    for (; atMost && i < k; ++i) {
        const double value = x[members[i]];
        memberValues[i] = value;
        largest0 = larger(fabs(value), largest0);
        if (!stopAbove)
            smallest0 = smaller(fabs(value), smallest0);
        sum0 += fabs(value);
        if (stopAbove)
            atMost = fabs(value) <= below;
    }
    largest = larger(larger(largest0, largest1), larger(largest2, largest3));
    if (!stopAbove)
        smallest = smaller(smaller(smallest0, smallest1), smaller(smallest2, smallest3));
    sum = (sum0 + sum1) + (sum2 + sum3);
    laneLargestSum = (largest0 + largest1) + (largest2 + largest3);
    first = i;
    return atMost;
}

// The smallest of the magnitudes of values[0 .. count-1] and smallest; a
// NaN magnitude loses.
inline double smallestMagnitude(const double *values, int32_t count, double smallest)
{
    for (int32_t i = 0; i < count; ++i)
        smallest = smaller(fabs(values[i]), smallest);
    return smallest;
}

inline void gatherMembers(const double *x, const int32_t *members, int32_t first, int32_t k, double *memberValues,
                          double &largest, double &smallest, double &sum, double &laneLargestSum)
{
    gatherMembersWhile<false>(x, members, first, k, memberValues, largest, smallest, sum, laneLargestSum);
}

#if CONETOOLS_LANES
// gatherMembers W at a time: each register built from scalar loads, stored
// whole, its magnitudes' maxima, minima and sums kept per lane (none needs
// an order; a NaN magnitude loses each maximum and minimum as in the scalar
// pass, and makes the sum NaN). Returns where it stopped.
template <Target T, int W = rowOf(T).lanes>
__attribute__((always_inline)) inline int32_t gatherInLanes(const double *x, const int32_t *members, int32_t first,
                                                            double *memberValues, GatheredGroup &group)
{
    const int32_t k = group.k;
    typedef typename Lanes<W>::Vector Vector;
    Vector largestLanes = Vector{} - HUGE_VAL, smallestLanes = Vector{} + HUGE_VAL, sumLanes = {};
    int32_t i = first;
    // Members that form a run (formRun) load a register at once.
    const auto pass = [&](auto run) __attribute__((always_inline)) {
        for (; i + W <= k; i += W) {
            Vector value;
            if constexpr (decltype(run)::value)
                memcpy(&value, x + members[first] + (i - first), sizeof value);
            else
                gatherPositions(value, x, members, i, MakeIndexSequence<W>());
            memcpy(memberValues + i, &value, sizeof value);
            const Vector magnitude = (Vector)((typename Lanes<W>::Mask)value & 0x7fffffffffffffffLL);
            largestLanes = largerOf(magnitude, largestLanes);
            smallestLanes = smallerOf(magnitude, smallestLanes);
            sumLanes = sumLanes + magnitude;
        }
    };
    if (formRun<W>(members + first, k - first))
        pass(IntConstant<1>());
    else
        pass(IntConstant<0>());
    const LaneReduction<T> largestOfLanes(largestLanes), smallestOfLanes(smallestLanes), sumOfLanes(sumLanes);
    group.largest = LaneReduction<T>::larger(largestOfLanes.largest(), group.largest);
    group.smallest = LaneReduction<T>::smaller(smallestOfLanes.smallest(), group.smallest);
    group.sumEstimate += sumOfLanes.sum();
    group.laneLargestSum = largestOfLanes.sum();
    group.lanes = W;
    // The caller's scalar code would run slowly with the upper halves of the
    // registers left in use (see finishKeepAbove).
    if constexpr (rowOf(T).clearsUpperHalves)
        clearUpperHalves();
    return i;
}
#endif

// Groups of at least this many members are searched as they are gathered,
// so that one reaching the candidate search has magnitudes out of order.
// Smaller groups are gathered without the search: their sort costs little,
// and a branch that breaks off at a random place costs them more.
constexpr int32_t searchWhileGatheringFrom = 32;

}  // namespace detail
}  // namespace conetools

#endif
