// The candidate search (max_norm_candidates.cpp): the level of a group
// outside the cone without NaN magnitudes, found from the few magnitudes
// that can decide it, with the documented bits; and the outcome of a level
// once found.
#ifndef CONETOOLS_MAX_NORM_CANDIDATES_H
#define CONETOOLS_MAX_NORM_CANDIDATES_H

#include <stdint.h>

#include "../common/instruction_sets.h"
#include "conetools/max_norm_rule.h"
#include "gathered_group.h"
#include "group_steps.h"
#include "level_search.h"

namespace conetools {
namespace detail {

void projectFromCandidates(const GroupSteps &steps, const GroupLayout &layout, int32_t g, double *y,
                           const MaxNormScratch &scratch, const GatheredGroup &group);

// Writes the outcome of a level the search found for a group without NaN
// members: its members clipped to it, or, when no level passed, zero. A
// clip whose cutoff exceeds c is a clamp to [-c, c], taken by the path's
// clamp.
void projectAtLevel(const GroupSteps &steps, const GroupLayout &layout, int32_t g, double *y, const double *memberValues,
                    const Level &level);

}  // namespace detail
}  // namespace conetools

#endif
