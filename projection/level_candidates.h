// The magnitudes that can decide a group's level, without sorting them all.
//
// The threshold search of the max-norm rule reads the sorted magnitudes only
// up to the first prefix that passes, and the one after it. Its levels
// c_l = (t + s_l) / (l + 2) rise while they fail and fall once they pass, so
// the level c is their largest, and every magnitude below c is never summed.
// Keeping only the magnitudes above a threshold (plus the largest one left
// out, which the last kept one is tested against) therefore loses nothing
// as long as the threshold is low enough; whether it was is seen by running
// the search over what was kept. The average of any m magnitudes with t,
// (t + sum) / (m + 1), never exceeds c, which is what the threshold is
// raised to.
//
// Only for magnitudes that hold no NaN.
#ifndef PROJECTION_LEVEL_CANDIDATES_H
#define PROJECTION_LEVEL_CANDIDATES_H

#include <stdint.h>

struct LevelCandidates {
    int32_t count;     // magnitudes kept in candidates[0 .. count-1], in no order
    bool everything;   // all k magnitudes and the appended 0 were kept
    double nextBelow;  // the largest magnitude (or the appended 0) not kept; only when !everything
};

// A little below a level estimate: the estimate is rounded, and a magnitude
// equal to the true level must stay a candidate. An infinite level stays so.
double justBelow(double level);

// Keeps the magnitudes of memberValues[0 .. k-1], and the appended +0.0,
// that exceed threshold (all of them for a threshold of -inf).
LevelCandidates collectCandidates(const double *memberValues, int32_t k, double threshold, double *candidates);

// Raises the threshold to the average of the candidates with t, a few times,
// dropping the candidates that fall below it; stops when none drops.
// largest is the largest magnitude, which must be among the candidates.
void narrowCandidates(double t, double largest, double *candidates, LevelCandidates &kept);

// How far the rounded sums of k non-negative magnitudes, added in any two
// orders, can lie apart, with room to spare; sum is one of them.
double magnitudeSumErrorBound(double sum, int32_t k);

#endif
