// The lane primitives whose exact form matters, from the file of this
// build's architecture: lanes_x86.h or lanes_arm64.h, each complete for its
// targets and under the same names, so that a body reads the same on both.
#ifndef CONETOOLS_LANE_PRIMITIVES_H
#define CONETOOLS_LANE_PRIMITIVES_H

#include "targets.h"

#if defined(CONETOOLS_LANES_X86)
#include "lanes_x86.h"
#elif defined(CONETOOLS_LANES_ARM64)
#include "lanes_arm64.h"
#endif

#if CONETOOLS_LANES
namespace conetools {
namespace detail {

// candidate > current ? candidate : current in each lane, and the same for
// the smaller: keepLarger and keepSmaller on a copy of candidate, for the
// running maxima and minima (a NaN candidate loses). From four lanes the
// spelled-out instructions: GCC 16 takes a conditional on eight lanes apart
// lane by lane in a function compiled for no target until it is inlined.
// Two lanes keep the conditional, which spares SSE2 the copy that the
// in-place form needs.
template <typename Vector>
__attribute__((always_inline)) inline Vector largerOf(const Vector &candidate, const Vector &current)
{
    Vector result = candidate;
    keepLarger(result, current);
    return result;
}

__attribute__((always_inline)) inline Lanes<2>::Vector largerOf(const Lanes<2>::Vector &candidate,
                                                                const Lanes<2>::Vector &current)
{
    return candidate > current ? candidate : current;
}

template <typename Vector>
__attribute__((always_inline)) inline Vector smallerOf(const Vector &candidate, const Vector &current)
{
    Vector result = candidate;
    keepSmaller(result, current);
    return result;
}

}  // namespace detail
}  // namespace conetools
#endif

#endif
