// boxclamp on each instruction-set target: the rule's body (per_target/)
// compiled once per target (for_each_target.h), and the choice of target,
// once per call, by a switch. The lane forms of the steps are inlined into
// the functions of the target's width, so no vector crosses a call; GCC's
// note that a 256-bit vector returned without AVX would pass otherwise is
// off.
#pragma GCC diagnostic ignored "-Wpsabi"

#include <math.h>
#include <string.h>

#include "conetools/max_norm_rule.h"
#include "conetools/project_groups.h"
#include "../common/double_selections.h"
#include "../common/instruction_sets.h"
#include "../common/lane_gathers.h"
#include "../common/lane_instructions.h"
#include "../common/project_in_blocks.h"
#include "block_projection.h"
#include "compaction.h"
#include "documented_sort.h"
#include "gathered_group.h"
#include "group_outcome.h"
#include "level_search.h"
#include "magnitude_sort.h"
#include "max_norm_on_path.h"
#include "scratch_layout.h"
#include "sorting_networks.h"

namespace conetools {
namespace detail {

namespace {

#define CONETOOLS_TARGET_BODY "../max_norm/per_target/body.h"
#include "../common/for_each_target.h"

}  // namespace

// The target, chosen once for the call.

void projectMaxNormGroupsOn(InstructionSet set, const GroupLayout &layout, double *y, const MaxNormScratch &scratch)
{
#if CONETOOLS_LANES
    switch (set) {
    case InstructionSet::sse2: sse2::projectCall(layout, y, scratch); return;
    case InstructionSet::avx2: avx2::projectCall(layout, y, scratch); return;
    case InstructionSet::avx512: avx512::projectCall(layout, y, scratch); return;
    }
#else
    (void)set;
    inOrder::projectCall(layout, y, scratch);
#endif
}

void projectMaxNormGroupOn(InstructionSet set, const GroupLayout &layout, int32_t g, double *y,
                           const MaxNormScratch &scratch)
{
#if CONETOOLS_LANES
    switch (set) {
    case InstructionSet::sse2: sse2::projectGroup(layout, g, y, scratch); return;
    case InstructionSet::avx2: avx2::projectGroup(layout, g, y, scratch); return;
    case InstructionSet::avx512: avx512::projectGroup(layout, g, y, scratch); return;
    }
#else
    (void)set;
    inOrder::projectGroup(layout, g, y, scratch);
#endif
}

GatheredGroup gatherGroupOn(InstructionSet set, const GroupLayout &layout, int32_t g, double *memberValues)
{
#if CONETOOLS_LANES
    switch (set) {
    case InstructionSet::sse2: break;
    case InstructionSet::avx2: return avx2::gatherGroup(layout, g, memberValues);
    case InstructionSet::avx512: return avx512::gatherGroup(layout, g, memberValues);
    }
    return sse2::gatherGroup(layout, g, memberValues);
#else
    (void)set;
    return inOrder::gatherGroup(layout, g, memberValues);
#endif
}

bool sortFewOn(InstructionSet set, double *values, int32_t count)
{
#if CONETOOLS_LANES
    switch (set) {
    case InstructionSet::sse2: break;
    case InstructionSet::avx2: avx2::sortFew(values, count); return avx2::hasSortFew;
    case InstructionSet::avx512: avx512::sortFew(values, count); return avx512::hasSortFew;
    }
    sse2::sortFew(values, count);
    return sse2::hasSortFew;
#else
    (void)set;
    inOrder::sortFew(values, count);
    return inOrder::hasSortFew;
#endif
}

}  // namespace detail

void projectMaxNormGroups(const GroupLayout &layout, double *y, const MaxNormScratch &scratch)
{
    detail::projectMaxNormGroupsOn(detail::widestInstructionSet(), layout, y, scratch);
}

}  // namespace conetools
