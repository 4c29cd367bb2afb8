// The lanes of a register, stored to be combined in scalar code: the end of
// a pass that kept sums, maxima or minima lane by lane. Pairs are combined
// first, then pairs of pairs, and so on. Only for builds with lanes
// (targets.h).
#ifndef CONETOOLS_LANE_REDUCTION_H
#define CONETOOLS_LANE_REDUCTION_H

#include <string.h>

#include "../common/double_selections.h"
#include "../common/targets.h"
#include "../common/lane_vectors.h"

#if CONETOOLS_LANES

namespace conetools {
namespace detail {

// The lanes of one of target T's registers.
template <Target T, int N = rowOf(T).lanes>
struct LaneReduction {
    alignas(64) double values[N];

    explicit LaneReduction(const typename Lanes<N>::Vector &lanes) { memcpy(values, &lanes, sizeof values); }
    double sum() const
    {
        return combined<N>(values, [](double a, double b) { return a + b; });
    }
    double largest() const { return combined<N>(values, larger); }
    double smallest() const { return combined<N>(values, smaller); }

    // Maxima and minima in the target's scalar encoding: VEX where the
    // legacy form would wait on the wide registers' upper halves.
    static double larger(double a, double b)
    {
        if constexpr (rowOf(T).scalarEncoding == ScalarEncoding::vex)
            return largerVex(a, b);
        else
            return detail::larger(a, b);
    }
    static double smaller(double a, double b)
    {
        if constexpr (rowOf(T).scalarEncoding == ScalarEncoding::vex)
            return smallerVex(a, b);
        else
            return detail::smaller(a, b);
    }

private:
    template <int M, typename Combine>
    static double combined(const double *v, Combine combine)
    {
        if constexpr (M == 1)
            return v[0];
        else
            return combine(combined<M / 2>(v, combine), combined<M / 2>(v + M / 2, combine));
    }
};

}  // namespace detail
}  // namespace conetools

#endif

#endif
