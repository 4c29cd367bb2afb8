// The max-norm rule on a named instruction-set path, which the processor
// must support (supported()): projectMaxNormGroup and projectMaxNormGroups
// take the widest, and tests and benchmarks name each in turn. Every path
// gives the same bits.
#ifndef CONETOOLS_MAX_NORM_ON_PATH_H
#define CONETOOLS_MAX_NORM_ON_PATH_H

#include <stdint.h>

#include "../common/instruction_sets.h"
#include "conetools/max_norm_rule.h"
#include "gathered_group.h"

namespace conetools {
namespace detail {

void projectMaxNormGroupOn(InstructionSet set, const GroupLayout &layout, int32_t g, double *y,
                           const MaxNormScratch &scratch);
void projectMaxNormGroupsOn(InstructionSet set, const GroupLayout &layout, double *y, const MaxNormScratch &scratch);

// The target's pass over group g (gatherGroup, per_target/gather.h).
GatheredGroup gatherGroupOn(InstructionSet set, const GroupLayout &layout, int32_t g, double *memberValues);

// Sorts values[0 .. count-1] with the target's network for
// sortFewAbove < count <= sortFewUpTo magnitudes without NaN (sortFew,
// per_target/body.h) and returns true, or returns false, leaving them, on a
// target without one.
bool sortFewOn(InstructionSet set, double *values, int32_t count);

}  // namespace detail
}  // namespace conetools

#endif
