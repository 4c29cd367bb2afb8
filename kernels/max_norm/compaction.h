// The compaction of the max-norm candidate search: the magnitudes of a
// run of values that exceed a threshold appended in their order, with what
// the search needs to know of those kept and those left out. The scalar
// form, and the form of W lanes that the targets' steps take
// (per_target/steps.h).
#ifndef CONETOOLS_COMPACTION_H
#define CONETOOLS_COMPACTION_H

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "../common/double_selections.h"
#include "../common/targets.h"
#include "../common/lane_primitives.h"
#include "lane_reduction.h"

namespace conetools {
namespace detail {

// What a compaction gathers besides the kept magnitudes: the largest one
// left out, and, from the vector compactions, the sum and smallest of those
// kept (summed). In builds without lanes a pass over the kept ones finds
// these when they are needed, which costs less than a running sum in the
// scalar compaction.
struct KeptSummary {
    double nextBelow = 0.0;
    bool summed = false;
    double sum = 0.0;
    double smallest = HUGE_VAL;
};

// One step of a branch-free compaction: the magnitude is written at the next
// free place, which advances only when it exceeds the threshold; one left
// out may raise nextBelow. A kept one counts as +0.0 towards nextBelow,
// which is harmless: magnitudes are never negative, and whenever anything is
// left out, the appended 0 is left out too.
inline void keepIfAbove(double magnitude, double threshold, double *values, int32_t &count, double &nextBelow)
{
    values[count] = magnitude;
    count += magnitude > threshold;
    nextBelow = larger(keepIfAtMost(magnitude, threshold), nextBelow);
}

// Appends the magnitudes of source[0 .. n-1] that exceed threshold to
// target[count ..], in their order, and raises summary.nextBelow to the largest
// of the others. target may be source itself: nothing is written past the
// place being read.
inline void keepAboveScalar(const double *source, int32_t n, double threshold, double *target, int32_t &count,
                      KeptSummary &summary)
{
    // Four running maxima (a maximum needs no order), so that the steps do
    // not wait on one chain of them.
    double nextBelow0 = summary.nextBelow, nextBelow1 = 0.0, nextBelow2 = 0.0, nextBelow3 = 0.0;
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        keepIfAbove(fabs(source[i]), threshold, target, count, nextBelow0);
        keepIfAbove(fabs(source[i + 1]), threshold, target, count, nextBelow1);
        keepIfAbove(fabs(source[i + 2]), threshold, target, count, nextBelow2);
        keepIfAbove(fabs(source[i + 3]), threshold, target, count, nextBelow3);
    }
    for (; i < n; ++i)
        keepIfAbove(fabs(source[i]), threshold, target, count, nextBelow0);
    summary.nextBelow = larger(larger(nextBelow0, nextBelow1), larger(nextBelow2, nextBelow3));
}

#if CONETOOLS_LANES
// keepIfAbove, also adding a kept one to the sum and the smallest (for the
// few left after the last whole register).
inline void keepAndSumIfAbove(double magnitude, double threshold, double *values, int32_t &count, KeptSummary &summary)
{
    keepIfAbove(magnitude, threshold, values, count, summary.nextBelow);
    if (magnitude > threshold) {
        summary.sum += magnitude;
        summary.smallest = smaller(magnitude, summary.smallest);
    }
}

// The end of a vector compaction: the lanes' largest left out, and the sum
// and smallest of those kept, into kept; then source[i .. n-1], fewer than
// a register, one at a time.
template <Target T, int W = rowOf(T).lanes>
__attribute__((always_inline)) inline void finishKeepAbove(const typename Lanes<W>::Vector &below,
                                                           const typename Lanes<W>::Vector &sum,
                                                           const typename Lanes<W>::Vector &smallest,
                                                           const double *source, int32_t i, int32_t n,
                                                           double threshold, double *target, int32_t &count,
                                                           KeptSummary &summary)
{
    const LaneReduction<T> belowLanes(below), sumLanes(sum), smallestLanes(smallest);
    summary.nextBelow = belowLanes.largest();
    summary.summed = true;
    summary.sum = sumLanes.sum();
    summary.smallest = smallestLanes.smallest();
    // The rest runs legacy SSE code: with the upper halves of wide
    // registers left in use, each such instruction waits on them
    // (bench/RESULTS.md has the cost). The lanes are reduced first, in the
    // encoding of their width, so that no wide register is read after the
    // clearing. SSE2 and NEON registers have no upper halves.
    if constexpr (rowOf(T).clearsUpperHalves)
        clearUpperHalves();
    for (; i < n; ++i)
        keepAndSumIfAbove(fabs(source[i]), threshold, target, count, summary);
}

// keepAboveScalar a register of W at a time: each register's kept magnitudes
// are packed to the front in order and stored at target + count, which lies
// at or before the register read (so never past source + n); the places after
// the kept ones are overwritten later or left unread. A kept one counts as
// +0.0 towards the largest left out, as in keepIfAbove. Maxima and minima
// give the same bits in any order, as no magnitude here is NaN. Two-lane
// registers go two at a time, so that every step reads four magnitudes.
template <Target T, int W = rowOf(T).lanes>
__attribute__((always_inline)) inline void keepAboveInLanes(const double *source, int32_t n, double threshold,
                                                            double *target, int32_t &count, KeptSummary &summary)
{
    typedef typename Lanes<W>::Vector Vector;
    typedef typename Lanes<W>::Mask Bits;
    typedef LaneMasks<W> M;
    typedef typename M::Mask Mask;
    constexpr int R = W == 2 ? 2 : 1;  // registers a step
    const Bits signless = Bits{} + 0x7fffffffffffffffLL;
    const Vector limit = Vector{} + threshold;
    const Vector infinite = Vector{} + HUGE_VAL;
    Vector below = Vector{} + summary.nextBelow;
    Vector sum = {};
    Vector smallest = infinite;
    // The count is kept in a register: the stores may alias anything, so
    // through the reference each step would wait to read back the last.
    int32_t placed = count;
    int32_t i = 0;
    for (; i + R * W <= n; i += R * W) {
        Vector magnitudes[R];
        Mask above[R];
        bool any = false;
#pragma GCC unroll 2
        for (int r = 0; r < R; ++r) {
            memcpy(&magnitudes[r], source + i + r * W, sizeof magnitudes[r]);
            magnitudes[r] = (Vector)((Bits)magnitudes[r] & signless);
            above[r] = M::greater(magnitudes[r], limit);
            Vector left = magnitudes[r];
            M::keepOnly(left, Mask(~above[r]));
            keepLarger(below, left);
            any = any | M::any(above[r]);
        }
        // Most steps keep nothing once the threshold is near the level, and
        // the store (for eight lanes mostly across two cache lines) costs
        // more than the branch.
        if (!any)
            continue;
        // The registers' kept values are combined first, so that the running
        // sum and minimum take one step each.
        Vector keptValues[R], keptOrInfinite[R];
#pragma GCC unroll 2
        for (int r = 0; r < R; ++r) {
            placed += M::compressStore(target + placed, magnitudes[r], above[r]);
            keptValues[r] = magnitudes[r];
            M::keepOnly(keptValues[r], above[r]);
            M::select(keptOrInfinite[r], above[r], magnitudes[r], infinite);
        }
#pragma GCC unroll 2
        for (int r = 1; r < R; ++r) {
            keptValues[0] = keptValues[0] + keptValues[r];
            keepSmaller(keptOrInfinite[0], keptOrInfinite[r]);
        }
        sum = sum + keptValues[0];
        keepSmaller(smallest, keptOrInfinite[0]);
    }
    count = placed;
    finishKeepAbove<T>(below, sum, smallest, source, i, n, threshold, target, count, summary);
}
#endif

}  // namespace detail
}  // namespace conetools

#endif
