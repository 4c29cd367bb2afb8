// The eight lanes of an AVX-512 register, stored to be combined in scalar
// code: the end of a pass that kept sums, maxima or minima lane by lane.
// Only for builds with lanes (instruction_sets.h).
#ifndef PROJECTION_EIGHT_LANES_H
#define PROJECTION_EIGHT_LANES_H

#include "branch_free.h"
#include "instruction_sets.h"

#if CONETOOLS_LANES
#include <immintrin.h>

namespace conetools {
namespace detail {

struct EightLanes {
    alignas(64) double values[8];
    __attribute__((target("avx512f"))) explicit EightLanes(__m512d lanes) { _mm512_store_pd(values, lanes); }
    double sum() const
    {
        return ((values[0] + values[1]) + (values[2] + values[3])) + ((values[4] + values[5]) + (values[6] + values[7]));
    }
    double largest() const
    {
        return larger(larger(larger(values[0], values[1]), larger(values[2], values[3])),
                      larger(larger(values[4], values[5]), larger(values[6], values[7])));
    }
    double smallest() const
    {
        return smaller(smaller(smaller(values[0], values[1]), smaller(values[2], values[3])),
                       smaller(smaller(values[4], values[5]), smaller(values[6], values[7])));
    }
};

}  // namespace detail
}  // namespace conetools

#endif

#endif
