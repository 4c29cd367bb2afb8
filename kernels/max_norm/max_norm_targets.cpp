// boxclamp on each target: the rule's body (per_target/) compiled once per
// target (for_each_target.h), and the choice of target, once per call. The
// lane forms of the steps are inlined into the functions of the target's
// width, so no vector crosses a call; GCC's note that a 256-bit vector
// returned without AVX would pass otherwise is off.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "max_norm_on_target.h"

#define CONETOOLS_TARGET_BODY "../max_norm/per_target/body.h"
#include "../common/for_each_target.h"

namespace conetools {
namespace detail {

void projectMaxNormGroupsOn(Target target, const GroupLayout &layout, double *y, const MaxNormScratch &scratch)
{
    CONETOOLS_ON_TARGET(target, projectCall(layout, y, scratch))
}

void projectMaxNormGroupOn(Target target, const GroupLayout &layout, int32_t g, double *y,
                           const MaxNormScratch &scratch)
{
    CONETOOLS_ON_TARGET(target, projectGroup(layout, g, y, scratch))
}

GatheredGroup gatherGroupOn(Target target, const GroupLayout &layout, int32_t g, double *memberValues)
{
    CONETOOLS_ON_TARGET(target, gatherGroup(layout, g, memberValues))
}

#if defined(CONETOOLS_BITONIC_NETWORK)
void sortBitonicOn(Target target, double *values, int32_t count)
{
    CONETOOLS_ON_TARGET(target, sortByBitonic(values, count))
}
#endif

}  // namespace detail
}  // namespace conetools
