#include "level_candidates.h"

#include <math.h>

#include "branch_free.h"

double justBelow(double level)
{
    const double slack = 0x1p-40;
    return level > 0 ? level * (1 - slack) : level * (1 + slack);
}

LevelCandidates collectCandidates(const double *memberValues, int32_t k, double threshold, double *candidates)
{
    // Branch-free: every magnitude is written at the next free place and the
    // place advances only when it is kept.
    int32_t count = 0;
    double nextBelow = -HUGE_VAL;
    for (int32_t i = 0; i < k; ++i) {
        const double magnitude = fabs(memberValues[i]);
        const bool keep = magnitude > threshold;
        candidates[count] = magnitude;
        count += keep;
        nextBelow = larger(selectIfAbove(magnitude, threshold, -HUGE_VAL, magnitude), nextBelow);
    }
    if (0.0 > threshold)
        candidates[count++] = 0.0;
    else if (0.0 > nextBelow)
        nextBelow = 0.0;
    return LevelCandidates{count, count == k + 1, nextBelow};
}

void narrowCandidates(double t, double largest, double *candidates, LevelCandidates &kept)
{
    double threshold = -HUGE_VAL;
    for (int round = 0; round < 4 && kept.count > 16; ++round) {
        // Two partial sums: the estimate need not follow any order.
        double sumEven = 0.0, sumOdd = 0.0;
        int32_t i = 0;
        for (; i + 1 < kept.count; i += 2) {
            sumEven += candidates[i];
            sumOdd += candidates[i + 1];
        }
        if (i < kept.count)
            sumEven += candidates[i];
        const double raised = justBelow((t + (sumEven + sumOdd)) / static_cast<double>(kept.count + 1));
        // The largest magnitude is always kept, so the compaction below
        // never empties the candidates (a rounded estimate may overshoot).
        if (!(raised > threshold) || !(raised < largest))
            return;
        threshold = raised;

        int32_t count = 0;
        double nextBelow = kept.everything ? -HUGE_VAL : kept.nextBelow;
        for (i = 0; i < kept.count; ++i) {
            const double magnitude = candidates[i];
            const bool keep = magnitude > threshold;
            candidates[count] = magnitude;
            count += keep;
            nextBelow = larger(selectIfAbove(magnitude, threshold, -HUGE_VAL, magnitude), nextBelow);
        }
        if (count == kept.count)
            return;
        kept = LevelCandidates{count, false, nextBelow};
    }
}

MagnitudeSum sumMagnitudes(const double *memberValues, int32_t k)
{
    double sumEven = 0.0, sumOdd = 0.0;
    int32_t i = 0;
    for (; i + 1 < k; i += 2) {
        sumEven += fabs(memberValues[i]);
        sumOdd += fabs(memberValues[i + 1]);
    }
    if (i < k)
        sumEven += fabs(memberValues[i]);
    const double sum = sumEven + sumOdd;
    // Any order's rounded sum of k non-negative terms lies within about
    // k * 2^-53 * sum of the exact one; twice that apart from each other.
    // The bound here is four times wider still.
    return MagnitudeSum{sum, sum * (static_cast<double>(k) + 2) * 0x1p-50};
}
