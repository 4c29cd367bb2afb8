// Max-norm cone projection of a call's groups and of one group on the widest
// target (per_target/group.h holds the rule), its scratch sizes, and the
// reference that sorts every group.
#include "conetools/max_norm_rule.h"

#include "documented_sort.h"
#include "gathered_group.h"
#include "group_outcome.h"
#include "max_norm_on_target.h"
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

void projectMaxNormGroups(const GroupLayout &layout, double *y, const MaxNormScratch &scratch)
{
    detail::projectMaxNormGroupsOn(detail::widestTarget(), layout, y, scratch);
}

void projectMaxNormGroup(const GroupLayout &layout, int32_t g, double *y, const MaxNormScratch &scratch)
{
    detail::projectMaxNormGroupOn(detail::widestTarget(), layout, g, y, scratch);
}

void projectMaxNormGroupSorted(const GroupLayout &layout, int32_t g, double *y, const MaxNormScratch &work)
{
    const MaxNormScratch scratch = detail::placedLike(work, layout, g, y);
    const detail::GatheredGroup group =
        detail::gatherGroupOn(detail::widestTarget(), layout, g, scratch.memberValues);
    if (group.inside(layout.x[layout.n + g]))
        detail::copyGroup(layout, g, y, scratch.memberValues);
    else
        detail::projectSorted(layout, g, y, scratch, group.k, detail::Arrangement::whole);
}

}  // namespace conetools
