// The candidate search (max_norm_candidates.cpp): the level of a group
// outside the cone without NaN magnitudes, found from the few magnitudes
// that can decide it, with the documented bits.
#ifndef CONETOOLS_MAX_NORM_CANDIDATES_H
#define CONETOOLS_MAX_NORM_CANDIDATES_H

#include <stdint.h>

#include "../common/instruction_sets.h"
#include "conetools/max_norm_rule.h"
#include "gathered_group.h"
#include "group_steps.h"

namespace conetools {
namespace detail {

void projectFromCandidates(const GroupSteps &steps, const GroupLayout &layout, int32_t g, double *y,
                           const MaxNormScratch &scratch, const GatheredGroup &group);

}  // namespace detail
}  // namespace conetools

#endif
