// The lane vectors of each width the vector kernels use (two, four and
// eight doubles), and the masks their comparisons give. Only for builds
// with lanes (targets.h).
#ifndef CONETOOLS_LANE_VECTORS_H
#define CONETOOLS_LANE_VECTORS_H

#include "targets.h"

#if CONETOOLS_LANES

namespace conetools {
namespace detail {

template <int W>
struct Lanes;
template <>
struct Lanes<2> {
    typedef double Vector __attribute__((vector_size(16)));
    typedef long long Mask __attribute__((vector_size(16)));  // what a comparison gives
};
template <>
struct Lanes<4> {
    typedef double Vector __attribute__((vector_size(32)));
    typedef long long Mask __attribute__((vector_size(32)));  // what a comparison gives
};
template <>
struct Lanes<8> {
    typedef double Vector __attribute__((vector_size(64)));
    typedef long long Mask __attribute__((vector_size(64)));  // what a comparison gives
};

}  // namespace detail
}  // namespace conetools

#endif

#endif
