// Compiled once per target (body.h). The max-norm rule's pass over a
// group's members (gathered_group.h), with the level search while they come
// in order; the members of a large group that came out of order are read by
// the target's gatherRest.
#include <math.h>
#include <stdint.h>

#include "conetools/group_layout.h"
#include "../../common/double_selections.h"
#include "../gathered_group.h"
#include "../level_search.h"

#ifndef CONETOOLS_TARGET_INCLUDES_ONLY
#ifndef CONETOOLS_MAX_NORM_STEPS
#error "per_target/gather.h calls the target's gatherRest: per_target/steps.h comes first"
#endif

// The members in order as the search while gathering reads them: m_l is
// the magnitude read last (previous), m_{l+1} member l + 1, or the
// appended 0 after the last; each member read is kept in memberValues.
struct MembersInOrder {
    static constexpr int levels = 0;
    static constexpr bool sortedLanes = false;
    const double *x;
    const int32_t *members;
    double *memberValues;
    int32_t k;
    double previous;

    bool skipFour(LevelSearch &search, int32_t l)
    {
        // Each value is kept as it is read, also when the four do not fail:
        // it is the member's value either way. Kept from an array after the
        // test instead, the compiler copies them through memory in pairs,
        // whose loads then wait on the single stores.
        const int32_t i = l + 1;
        double next[4];
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            const double value = x[members[i + j]];
            memberValues[i + j] = value;
            next[j] = fabs(value);
        }
        const double current[4] = {previous, next[0], next[1], next[2]};
        if (!search.skipFour(current, next))
            return false;
        previous = next[3];
        return true;
    }
    // m_l: the search asks for each level's magnitude once, in order,
    // after next(l - 1) read it, so it is the one read last.
    double at(int32_t) const { return previous; }
    double next(int32_t l)
    {
        if (l + 1 == k) {
            previous = 0.0;
            return 0.0;
        }
        const double value = x[members[l + 1]];
        memberValues[l + 1] = value;
        previous = fabs(value);
        return previous;
    }
    // Out of order, or a NaN: the pass goes on without the search.
    bool inOrder(int32_t, double current, double next) const { return next <= current; }
};

// The pass over group g, its member values into memberValues.
CONETOOLS_TARGET_SCALAR GatheredGroup gatherGroup(const GroupLayout &layout, int32_t g, double *memberValues)
{
    const double *x = layout.x;
    const int32_t *members = layout.groupMembers + layout.groupStart[g];
    const int32_t k = groupSize(layout, g);
    const double t = x[layout.n + g];
    GatheredGroup group{k, -HUGE_VAL, HUGE_VAL, 0.0, -HUGE_VAL, 4, false, Level{false, 0.0, 0.0}};
    if (k < searchWhileGatheringFrom) {
        gatherMembers(x, members, 0, k, memberValues, group.largest, group.smallest, group.sumEstimate,
                      group.laneLargestSum);
        return group;
    }

    // The search over the magnitudes in member order, m_0 >= m_1 >= ...
    // then the appended 0, as long as they come in order: level l tried
    // once m_{l+1} is read.
    memberValues[0] = x[members[0]];
    MembersInOrder source{x, members, memberValues, k, fabs(memberValues[0])};
    group.largest = larger(source.previous, -HUGE_VAL);  // m_0, in order; a NaN magnitude loses
    LevelSearch search(t);
    int32_t l = 0;
    double current = 0.0;  // set by the level where the search stops
    Level level;
    const Stop stop = searchInOrder(source, k, k - 1, search, l, current, level);
    if (stop == Stop::passed && l + 1 < k) {
        // Settled at l, as long as none after m_{l+1} exceeds it.
        const double next = source.previous;
        group.sumEstimate = search.s + next;  // the magnitudes read so far
        int32_t rest = l + 2;
        group.searched = gatherMembersWhile<true>(x, members, rest, k, memberValues, group.largest, group.smallest,
                                                  group.sumEstimate, group.laneLargestSum, next);
        if (!group.searched) {
            // The smallest of those read in order ends them (next), then
            // those the pass after took.
            group.smallest = smallestMagnitude(memberValues + l + 2, rest - (l + 2), next);
            gatherRest(x, members, rest, memberValues, group);
        }
        group.level = level;
        return group;
    }
    if (stop != Stop::outOfOrder) {
        // All in order: the last level's next was the appended 0.
        group.sumEstimate = search.s;                // the magnitudes read so far
        group.smallest = smaller(current, HUGE_VAL);  // the last of them, in order (a NaN loses)
        group.searched = true;
        if (stop == Stop::passed)
            group.level = level;
        return group;
    }
    group.sumEstimate = search.s + current;        // the magnitudes read so far
    group.smallest = smaller(current, HUGE_VAL);  // the last of them, in order (a NaN loses)
    gatherRest(x, members, l + 1, memberValues, group);
    return group;
}

#define CONETOOLS_MAX_NORM_GATHER
#endif
