// Max-norm cone projection of one group: one pass gathers the members, then
// the group takes one of three paths. Inside the cone it is copied; with a
// NaN magnitude it takes the documented sort, whose arrangement of the NaN
// decides the result; otherwise the candidate search finds the same level,
// bit for bit, from the few magnitudes that can decide it.
#include "conetools/max_norm_rule.h"

#include "documented_sort.h"
#include "gathered_group.h"
#include "group_outcome.h"
#include "group_steps.h"
#include "max_norm_candidates.h"
#include "max_norm_on_path.h"
#include "scratch_layout.h"

namespace conetools {

MaxNormScratchSize maxNormScratchSize(int32_t largestGroup)
{
    const size_t k = largestGroup > 0 ? static_cast<size_t>(largestGroup) : 0;
    // memberValues holds the k members, from a place within its first page
    // of doubles (see placedLike); magnitudes the k magnitudes, the appended
    // 0, and either the places the sorting network pads with -inf or as
    // many again as room for sorting them.
    return MaxNormScratchSize{k + detail::pageDoubles, 2 * (k + 1) + detail::networkSize};
}

void projectMaxNormGroup(const GroupLayout &layout, int32_t g, double *y, const MaxNormScratch &scratch)
{
    detail::projectMaxNormGroupOn(detail::widestInstructionSet(), layout, g, y, scratch);
}

namespace detail {

void projectMaxNormGroupOn(InstructionSet set, const GroupLayout &layout, int32_t g, double *y,
                           const MaxNormScratch &work)
{
    const MaxNormScratch scratch = placedLike(work, layout, g, y);
    const GroupSteps &steps = groupSteps(set);
    const GatheredGroup group = gatherGroup(steps, layout, g, scratch.memberValues);
    if (group.inside(layout.x[layout.n + g]))
        copyGroup(layout, g, y, scratch.memberValues);
    else if (group.anyNaN())
        projectSorted(layout, g, y, scratch, group.k, Arrangement::upToNaN);
    else if (group.searched)
        projectAtLevel(steps, layout, g, y, scratch.memberValues, group.level);
    else
        projectFromCandidates(steps, layout, g, y, scratch, group);
}

}  // namespace detail

void projectMaxNormGroupSorted(const GroupLayout &layout, int32_t g, double *y, const MaxNormScratch &work)
{
    const MaxNormScratch scratch = detail::placedLike(work, layout, g, y);
    const detail::GatheredGroup group =
        detail::gatherGroup(detail::groupSteps(detail::widestInstructionSet()), layout, g, scratch.memberValues);
    if (group.inside(layout.x[layout.n + g]))
        detail::copyGroup(layout, g, y, scratch.memberValues);
    else
        detail::projectSorted(layout, g, y, scratch, group.k, detail::Arrangement::whole);
}

}  // namespace conetools
