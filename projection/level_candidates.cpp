#include "level_candidates.h"

#include <math.h>

#include "branch_free.h"

namespace {

// One step of a branch-free compaction: the magnitude is written at the next
// free place, which advances only when it exceeds the threshold; one left
// out may raise nextBelow. A kept one counts as +0.0 towards nextBelow,
// which is harmless: magnitudes are never negative, and whenever anything is
// left out, the appended 0 is left out too.
inline void keepIfAbove(double magnitude, double threshold, double *candidates, int32_t &count, double &nextBelow)
{
    candidates[count] = magnitude;
    count += magnitude > threshold;
    nextBelow = larger(keepIfAtMost(magnitude, threshold), nextBelow);
}

}  // namespace

double justBelow(double level)
{
    const double slack = 0x1p-40;
    return level > 0 ? level * (1 - slack) : level * (1 + slack);
}

LevelCandidates collectCandidates(const double *memberValues, int32_t k, double threshold, double *candidates)
{
    int32_t count = 0;
    double nextBelow = 0.0;
    for (int32_t i = 0; i < k; ++i)
        keepIfAbove(fabs(memberValues[i]), threshold, candidates, count, nextBelow);
    if (0.0 > threshold)
        candidates[count++] = 0.0;
    return LevelCandidates{count, count == k + 1, nextBelow};
}

void narrowCandidates(double t, double largest, double *candidates, LevelCandidates &kept)
{
    double threshold = -HUGE_VAL;
    for (int round = 0; round < 4; ++round) {
        // Two partial sums: the estimate need not follow any order.
        double sumEven = 0.0, sumOdd = 0.0;
        int32_t i = 0;
        for (; i + 1 < kept.count; i += 2) {
            sumEven += candidates[i];
            sumOdd += candidates[i + 1];
        }
        if (i < kept.count)
            sumEven += candidates[i];
        const double raised = justBelow((t + (sumEven + sumOdd)) / (static_cast<double>(kept.count) + 1));
        // The largest magnitude is always kept, so the compaction below
        // never empties the candidates (a rounded estimate may overshoot).
        if (!(raised > threshold) || !(raised < largest))
            return;
        threshold = raised;

        int32_t count = 0;
        double nextBelow = kept.everything ? 0.0 : kept.nextBelow;
        for (i = 0; i < kept.count; ++i)
            keepIfAbove(candidates[i], threshold, candidates, count, nextBelow);
        if (count == kept.count)
            return;
        kept = LevelCandidates{count, false, nextBelow};
    }
}

double magnitudeSumErrorBound(double sum, int32_t k)
{
    // Any order's rounded sum of k non-negative terms lies within about
    // k * 2^-53 * sum of the exact one, so two orders lie within twice that
    // of each other. The bound is four times wider still.
    return sum * (static_cast<double>(k) + 2) * 0x1p-50;
}
