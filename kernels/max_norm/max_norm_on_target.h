// The max-norm rule on a named target, which the processor must support
// (supported()): projectMaxNormGroup and projectMaxNormGroups take the
// widest, and tests and benchmarks name each in turn. Every target gives
// the same bits.
#ifndef CONETOOLS_MAX_NORM_ON_TARGET_H
#define CONETOOLS_MAX_NORM_ON_TARGET_H

#include <stdint.h>

#include "../common/targets.h"
#include "conetools/max_norm_rule.h"
#include "gathered_group.h"
#include "sorting_networks.h"

namespace conetools {
namespace detail {

void projectMaxNormGroupOn(Target target, const GroupLayout &layout, int32_t g, double *y,
                           const MaxNormScratch &scratch);
void projectMaxNormGroupsOn(Target target, const GroupLayout &layout, double *y, const MaxNormScratch &scratch);

// The target's pass over group g (gatherGroup, per_target/gather.h).
GatheredGroup gatherGroupOn(Target target, const GroupLayout &layout, int32_t g, double *memberValues);

#if defined(CONETOOLS_BITONIC_NETWORK)
// Sorts values[0 .. count-1], bitonicAbove < count <= bitonicUpTo
// magnitudes without NaN, with the bitonic networks, on a target whose row
// says it has them (hasBitonicNetwork), as the candidate search does there;
// for the tests of the network itself.
void sortBitonicOn(Target target, double *values, int32_t count);
#endif

}  // namespace detail
}  // namespace conetools

#endif
