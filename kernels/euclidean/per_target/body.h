// ballshrink's lane code, written once and compiled once per target
// (for_each_target.h, from euclidean_lanes.cpp). On a build without lanes,
// the scalar rule group by group.
#include "lanes.h"

#include <stdint.h>

#include "conetools/euclidean_rule.h"
#include "conetools/group_layout.h"
#include "conetools/project_groups.h"
#include "../../common/project_in_blocks.h"
#include "../../common/targets.h"
#include "../euclidean_detail.h"

#ifndef CONETOOLS_TARGET_INCLUDES_ONLY

#if CONETOOLS_LANES

// A register's lanes for the members of a larger group, and for blocks of
// equal groups (targets.h).
constexpr int groupLanes = traits.lanes;
constexpr int blockLanes = traits.euclideanBlockLanes;

// Blocks of groups of K members: a function for each K.
template <int K>
CONETOOLS_TARGET_LANES __attribute__((noinline)) void projectBlocksOf(const GroupLayout &layout, int32_t g,
                                                                      int32_t blocks, double *y)
{
    // No runs looked for: the test measured slower with members drawn at
    // random (AVX2, 10,000 groups of 10), and a group lasso's groups of
    // mixed sizes seldom form blocks (bench/RESULTS.md).
    projectBlocks<blockLanes, K, false>(
        layout, g, blocks, [&](int32_t first, const auto &values, bool) __attribute__((always_inline)) {
            projectBlock<blockLanes, K>(layout, first, values, y);
        });
}

// A group too large for the lanes, scaled groupLanes members at a time.
CONETOOLS_TARGET_LANES __attribute__((noinline)) void projectLargeGroup(const GroupLayout &layout, int32_t g,
                                                                        double *y, SumAhead &ahead)
{
    projectGroupScaledInLanes<groupLanes>(layout, g, y, ahead);
}

// The whole call: runs of equal groups in blocks of the lanes, larger
// groups in the registers from a register's width of members (where the
// wide forms pay off), groups of a few members by the scalar rule.
void projectCall(const GroupLayout &layout, double *y)
{
    SumAhead ahead;
    projectInBlocks<blockLanes, laneGroupLimit>(
        layout, y,
        [&](auto K, int32_t g, int32_t blocks) { projectBlocksOf<decltype(K)::value>(layout, g, blocks, y); },
        [&](int32_t g) {
            if (groupSize(layout, g) >= groupLanes)
                projectLargeGroup(layout, g, y, ahead);
            else
                projectEuclideanGroup(layout, g, y);
        });
}

#else

void projectCall(const GroupLayout &layout, double *y)
{
    projectGroups(layout, y, projectEuclideanGroup);
}

#endif

#endif
