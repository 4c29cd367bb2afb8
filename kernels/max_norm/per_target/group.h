// Compiled once per target (body.h). One group's rule, and the whole call:
// the group is gathered in one pass, then takes one of three paths. Inside
// the cone it is copied; with a NaN magnitude it takes the documented sort,
// whose arrangement of the NaN decides the result; otherwise the candidate
// search finds the same level, bit for bit, from the few magnitudes that
// can decide it.
#include <stdint.h>

#include "conetools/group_layout.h"
#include "conetools/max_norm_rule.h"
#include "conetools/project_groups.h"
#include "../../common/project_in_blocks.h"
#include "../../common/targets.h"
#include "../block_projection.h"
#include "../documented_sort.h"
#include "../group_outcome.h"
#include "../scratch_layout.h"

#ifndef CONETOOLS_TARGET_INCLUDES_ONLY
#if !defined(CONETOOLS_MAX_NORM_GATHER) || !defined(CONETOOLS_MAX_NORM_CANDIDATES)
#error "per_target/group.h calls the target's gather and candidate search: gather.h and candidates.h come first"
#endif

CONETOOLS_TARGET_SCALAR void projectGroup(const GroupLayout &layout, int32_t g, double *y, const MaxNormScratch &work)
{
    const MaxNormScratch scratch = placedLike(work, layout, g, y);
    const GatheredGroup group = gatherGroup(layout, g, scratch.memberValues);
    if (group.inside(layout.x[layout.n + g]))
        copyGroup(layout, g, y, scratch.memberValues);
    else if (group.anyNaN())
        projectSorted(layout, g, y, scratch, group.k, Arrangement::upToNaN);
    else if (group.searched)
        projectAtLevel(layout, g, y, scratch.memberValues, group.level);
    else
        projectFromCandidates(layout, g, y, scratch, group);
}

#if CONETOOLS_LANES

// Blocks of groups of K members, in the target's lanes for boxclamp's
// blocks: a function for each K. A block the lanes cannot settle takes
// projectGroup, group by group.
constexpr int blockLanes = traits.maxNormBlockLanes;
template <int K>
CONETOOLS_TARGET_LANES __attribute__((noinline)) void projectBlocksOf(const GroupLayout &layout, int32_t g,
                                                                   int32_t blocks, double *y,
                                                                   const MaxNormScratch &scratch)
{
    // Runs of members looked for: groups laid out as slices of x read
    // faster without their indices.
    projectBlocks<blockLanes, K, true>(
        layout, g, blocks, [&](int32_t first, const auto &values, bool run) __attribute__((always_inline)) {
            projectBlock<blockLanes, K>(layout, first, values, run, y,
                                        [&](int32_t single) { projectGroup(layout, single, y, scratch); });
        });
}

// The whole call: runs of equal groups in blocks of the lanes, every other
// group alone.
CONETOOLS_TARGET_SCALAR __attribute__((noinline)) void projectCall(const GroupLayout &layout, double *y,
                                                               const MaxNormScratch &scratch)
{
    projectInBlocks<blockLanes, traits.maxNormBlockGroupLimit>(
        layout, y,
        [&](auto K, int32_t g, int32_t blocks) {
            projectBlocksOf<decltype(K)::value>(layout, g, blocks, y, scratch);
        },
        [&](int32_t g) { projectGroup(layout, g, y, scratch); });
}

#else

CONETOOLS_TARGET_SCALAR void projectCall(const GroupLayout &layout, double *y, const MaxNormScratch &scratch)
{
    projectGroups(layout, y, [&](const GroupLayout &l, int32_t g, double *out) { projectGroup(l, g, out, scratch); });
}

#endif

#endif
