// The lanes of a register combined into one number: the end of a pass that
// kept sums, maxima or minima lane by lane. Pairs are combined first, then
// pairs of pairs, and so on. Only for builds with lanes (targets.h).
#ifndef CONETOOLS_LANE_REDUCTION_H
#define CONETOOLS_LANE_REDUCTION_H

#include "../common/double_selections.h"
#include "../common/targets.h"
#include "../common/lane_primitives.h"
#include "../common/lane_vectors.h"

#if CONETOOLS_LANES

namespace conetools {
namespace detail {

// The lanes of one of target T's registers, combined in the register
// itself: each step combines the even lanes with the odd ones, so that
// pairs are combined first, then pairs of pairs, down to the last two in
// scalar code. Stored and read back lane by lane, the register took about
// a third of gatherRest's time in the converged 50-task calls (by profile).
template <Target T, int N = rowOf(T).lanes>
struct LaneReduction {
    typedef typename Lanes<N>::Vector Vector;
    Vector lanes;

    // Always inlined, down to the instructions, so that they land in the
    // function of the target's width also in a build without optimisation.
    __attribute__((always_inline)) explicit LaneReduction(const Vector &v) : lanes(v) {}
    __attribute__((always_inline)) double sum() const { return reduced<Operation::sum>(); }
    __attribute__((always_inline)) double largest() const { return reduced<Operation::largest>(); }
    __attribute__((always_inline)) double smallest() const { return reduced<Operation::smallest>(); }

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
    enum class Operation { sum, largest, smallest };

    // a = a + b, larger or smaller of the two, lane by lane: the even lanes
    // are the left operands, as in the scalar steps.
    template <Operation op, typename Wide>
    __attribute__((always_inline)) static void combineLanes(Wide &a, const Wide &b)
    {
        if constexpr (op == Operation::sum)
            a = a + b;
        else if constexpr (op == Operation::largest)
            keepLarger(a, b);
        else
            keepSmaller(a, b);
    }
    template <Operation op>
    __attribute__((always_inline)) static double combineScalars(double a, double b)
    {
        if constexpr (op == Operation::sum)
            return a + b;
        else if constexpr (op == Operation::largest)
            return larger(a, b);
        else
            return smaller(a, b);
    }
    // Lanes (0, 1) and (2, 3) of four in the register (its upper half
    // repeats them, so that the step stays in the wide encoding), then the
    // two results.
    template <Operation op, typename Four>
    __attribute__((always_inline)) static double fromFour(const Four &v)
    {
        Four even = __builtin_shufflevector(v, v, 0, 2, 0, 2);
        const Four odd = __builtin_shufflevector(v, v, 1, 3, 1, 3);
        combineLanes<op>(even, odd);
        return combineScalars<op>(even[0], even[1]);
    }
    template <Operation op>
    __attribute__((always_inline)) double reduced() const
    {
        if constexpr (N == 8) {
            typename Lanes<4>::Vector even = __builtin_shufflevector(lanes, lanes, 0, 2, 4, 6);
            const typename Lanes<4>::Vector odd = __builtin_shufflevector(lanes, lanes, 1, 3, 5, 7);
            combineLanes<op>(even, odd);
            return fromFour<op>(even);
        } else if constexpr (N == 4) {
            return fromFour<op>(lanes);
        } else {
            static_assert(N == 2, "two, four or eight lanes");
            return combineScalars<op>(lanes[0], lanes[1]);
        }
    }
};

}  // namespace detail
}  // namespace conetools

#endif

#endif
