// The max-norm rule on a named instruction-set path, which the processor
// must support (supported()): projectMaxNormGroup and projectMaxNormGroups
// take the widest, and tests and benchmarks name each in turn. Every path
// gives the same bits.
#ifndef CONETOOLS_MAX_NORM_ON_PATH_H
#define CONETOOLS_MAX_NORM_ON_PATH_H

#include <stdint.h>

#include "../common/instruction_sets.h"
#include "conetools/max_norm_rule.h"

namespace conetools {
namespace detail {

void projectMaxNormGroupOn(InstructionSet set, const GroupLayout &layout, int32_t g, double *y,
                           const MaxNormScratch &scratch);
void projectMaxNormGroupsOn(InstructionSet set, const GroupLayout &layout, double *y, const MaxNormScratch &scratch);

}  // namespace detail
}  // namespace conetools

#endif
