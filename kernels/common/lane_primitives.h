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
// running maxima and minima (a NaN candidate loses).
template <typename Vector>
__attribute__((always_inline)) inline Vector largerOf(const Vector &candidate, const Vector &current)
{
    Vector result = candidate;
    keepLarger(result, current);
    return result;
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
