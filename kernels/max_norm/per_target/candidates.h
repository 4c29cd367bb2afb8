// Compiled once per target (body.h). The candidate search: the documented
// level of a group outside the cone without NaN magnitudes, found from the
// few magnitudes that can decide it, with the documented bits (the numbered
// argument in max_norm_rule.h).
// A threshold from an average of t with some magnitudes (3) keeps the
// candidates; they are put in non-increasing order (Ordering: a sorting
// network for a few, a sort by their bits for more, nothing when they came
// in order) and searched as the sorted magnitudes are (2); a threshold
// that was too high is noticed (4). The zero outcome is taken early only
// when the sum of all magnitudes in any order leaves no doubt (7).
#include <math.h>
#include <stdint.h>

#include "conetools/group_layout.h"
#include "conetools/max_norm_rule.h"
#include "../../common/double_selections.h"
#include "../../common/targets.h"
#include "../compaction.h"
#include "../documented_sort.h"
#include "../gathered_group.h"
#include "../group_outcome.h"
#include "../level_search.h"
#include "../magnitude_sort.h"
#include "../scratch_layout.h"
#include "../sorting_networks.h"

#ifndef CONETOOLS_TARGET_INCLUDES_ONLY
#ifndef CONETOOLS_MAX_NORM_STEPS
#error "per_target/candidates.h calls the target's steps: per_target/steps.h comes first"
#endif

namespace {

// Relative amount a level estimate is lowered by: far above the few roundings
// in an estimate (each 2^-53), so that a magnitude equal to the true level
// stays a candidate, and small enough to drop nearly nothing else.
constexpr double estimateSlack = 0x1p-40;


// Rounds of raising the threshold to the candidates' average. Each costs a
// pass over the candidates; a few rounds leave those near the level, and a
// group that keeps dropping after that is sorted as it stands.
constexpr int narrowingRounds = 4;

// All magnitudes taken as candidates, beyond this many or where the search
// will read nearly all of them, are sorted as they are read from the
// members (Ordering::fromMembers); fewer are written out by the compaction
// first, and searched in case they came in order.
constexpr int32_t sortAbove = 256;

// A little below a level estimate, so that a magnitude equal to the true
// level stays a candidate. An infinite level stays so.
CONETOOLS_TARGET_SCALAR double justBelow(double level)
{
    return level > 0 ? level * (1 - estimateSlack) : level * (1 + estimateSlack);
}

struct Candidates {
    int32_t count;     // magnitudes kept in values[0 .. count-1], in no order
    bool everything;   // all k magnitudes and the appended 0 were kept
    double nextBelow;  // the largest magnitude (or the appended 0) not kept; only when !everything
    bool summed;       // sum and smallest below are known
    double sum;        // the kept ones summed in no set order (an estimate)
    double smallest;   // the smallest kept one; +inf when none is
    bool inMembers;    // all k magnitudes are kept, but not yet written to values: they are read from the members
};

// Keeps the magnitudes of memberValues[0 .. k-1], and the appended +0.0,
// that exceed threshold (all of them for a threshold of -inf).
CONETOOLS_TARGET_SCALAR Candidates collectCandidates(const double *memberValues, int32_t k, double threshold,
                                                     double *values)
{
    int32_t count = 0;
    KeptSummary summary;
    keepAbove(memberValues, k, threshold, values, count, summary);
    if (0.0 > threshold) {
        values[count++] = 0.0;
        summary.smallest = 0.0;
    }
    return Candidates{count, count == k + 1, summary.nextBelow, summary.summed, summary.sum, summary.smallest, false};
}

// All k magnitudes, and the appended 0 when it exceeds threshold, taken
// as candidates without writing them to values, for a threshold below the
// smallest magnitude: what collectCandidates would keep. The gather's
// estimate of their sum stands for the compaction's.
CONETOOLS_TARGET_SCALAR Candidates allCandidates(const GatheredGroup &group, double threshold)
{
    const bool withZero = 0.0 > threshold;
    return Candidates{group.k + withZero, withZero, 0.0, true, group.sumEstimate,
                      withZero ? 0.0 : group.smallest, true};
}

// Writes candidates taken from the members (allCandidates) to values, as
// collectCandidates with their threshold does.
CONETOOLS_TARGET_SCALAR void writeCandidates(const double *memberValues, int32_t k, double threshold, double *values,
                                             Candidates &candidates)
{
    if (candidates.inMembers)
        candidates = collectCandidates(memberValues, k, threshold, values);
}

// The sum and smallest of the candidates, with two running sums and minima
// (the estimate need not follow any order).
CONETOOLS_TARGET_SCALAR void sumCandidates(const double *values, Candidates &candidates)
{
    double sumEven = 0.0, sumOdd = 0.0, smallestEven = HUGE_VAL, smallestOdd = HUGE_VAL;
    int32_t i = 0;
    for (; i + 1 < candidates.count; i += 2) {
        sumEven += values[i];
        sumOdd += values[i + 1];
        smallestEven = smaller(values[i], smallestEven);
        smallestOdd = smaller(values[i + 1], smallestOdd);
    }
    if (i < candidates.count) {
        sumEven += values[i];
        smallestEven = smaller(values[i], smallestEven);
    }
    candidates.summed = true;
    candidates.sum = sumEven + sumOdd;
    candidates.smallest = smaller(smallestEven, smallestOdd);
}

// Raises the threshold to the average of the candidates with t, a few times,
// dropping the candidates that fall below it; stops when none would drop.
// largest is the largest magnitude, which must be among the candidates.
// Returns true when it stopped because every candidate lies above their
// average A with t: then the search reads nearly all of them. (Were a
// level l to pass before the last candidate, c_l would exceed the next
// candidate, which exceeds A. But (count + 1) A = t + their sum =
// (l + 2) c_l + the sum of the count - 1 - l candidates after l, each of
// which exceeds A, so (l + 2) A > (l + 2) c_l: a contradiction. Only the
// roundings, within the slack, let a level pass a little early.)
//
// Candidates still in the members (allCandidates, taken with threshold
// first) are written to values before the first compaction.
CONETOOLS_TARGET_SCALAR bool narrowCandidates(double t, double largest, const double *memberValues, int32_t k,
                                              double firstThreshold, double *values, Candidates &candidates)
{
    double threshold = -HUGE_VAL;
    for (int round = 0; round < narrowingRounds; ++round) {
        if (!candidates.summed)
            sumCandidates(values, candidates);
        const double raised = justBelow((t + candidates.sum) / (static_cast<double>(candidates.count) + 1));
        // The largest magnitude is always kept, so the compaction below
        // never empties the candidates (a rounded estimate may overshoot).
        if (!(raised < largest))
            return false;
        if (!(raised > threshold) || !(candidates.smallest <= raised))
            return candidates.smallest > raised;
        threshold = raised;

        writeCandidates(memberValues, k, firstThreshold, values, candidates);
        int32_t count = 0;
        KeptSummary summary;
        summary.nextBelow = candidates.everything ? 0.0 : candidates.nextBelow;
        keepAbove(values, candidates.count, threshold, values, count, summary);
        candidates = Candidates{count, false, summary.nextBelow, summary.summed, summary.sum, summary.smallest, false};
    }
    return false;
}

static_assert(networkSize == 16, "sortFewCandidates is written for 16 places");

// The most candidates the fixed networks sort: beyond sixteen, the
// thirty-two-place network, whose places past the candidates lie within
// the room of networkSize past them.
constexpr int32_t fewPlacesUpTo = 2 * networkSize;

// Sorts values[0 .. P-1] with the P-place network, in registers.
template <int P>
__attribute__((always_inline)) inline void sortPlaces(double *values)
{
    double v[P];
#pragma GCC unroll 32
    for (int i = 0; i < P; ++i)
        v[i] = values[i];
    sortByNetwork(v);
#pragma GCC unroll 32
    for (int i = 0; i < P; ++i)
        values[i] = v[i];
}

// Sorts up to fewPlacesUpTo candidates into non-increasing order with a
// fixed network (19 comparisons for up to eight, 63 for up to sixteen, 191
// for up to thirty-two), so that no branch depends on their values: the
// places after them hold -inf meanwhile. For seventeen to thirty-two the
// network takes about half the time of the radix sort (bench/RESULTS.md).
CONETOOLS_TARGET_SCALAR void sortFewCandidates(double *values, int32_t count)
{
    double *padding = values + count;
#pragma GCC unroll 16
    for (int i = 0; i < networkSize; ++i)
        padding[i] = -HUGE_VAL;
    if (count <= 8)
        sortPlaces<8>(values);
    else if (count <= networkSize)
        sortPlaces<networkSize>(values);
    else
        sortPlaces<fewPlacesUpTo>(values);
}

// The search over candidates in values, for when they may have come in
// non-increasing order (equal or sorted magnitudes), or have been sorted:
// false when they are not in it (the caller then sorts them), else the
// level over them (searchLevels). One copy of the inlined search, starting
// a cache line, for the three calls of searchInOrdering.
CONETOOLS_TARGET_SCALAR bool searchIfInOrder(double t, int32_t length, const double *values, int32_t count,
                                             double nextBelow, Level &level)
{
    return searchLevels(t, length, values, count, nextBelow, Order::checked, level);
}

// How the candidates are put in non-increasing order for the search: the
// one choice of the candidate search, made by chooseOrdering from the
// group's facts. Each but the first searches candidates that may already
// be in order (equal or sorted magnitudes) before it sorts them.
enum class Ordering {
    // Up to fewPlacesUpTo: the fixed networks, in whatever order they
    // came.
    fewPlaces,
    // bitonicAbove < count <= bitonicUpTo on a target with the bitonic
    // network (sortByBitonic): written out, then that network.
    bitonic,
    // Every magnitude, still in the members, where the search will read
    // nearly all of them or they are many: sorted at once as they are read
    // from the members. In member order they are out of order: a group
    // this large whose magnitudes came in order was settled as it was
    // gathered.
    fromMembers,
    // Otherwise: written out, then the radix sort.
    radix,
};

// deep: the search will read nearly all of the candidates (see
// narrowCandidates).
CONETOOLS_TARGET_SCALAR Ordering chooseOrdering(const Candidates &candidates, bool deep)
{
    // The magnitudes array holds at least 2 (k + 1) + networkSize doubles,
    // room enough for the target's networks: for the one of 64 places once
    // there are more than bitonicAbove, for the one of 128 once there are
    // more than bitonicHalfUpTo.
    static_assert(bitonicAbove == fewPlacesUpTo, "the bitonic networks take over from the fixed ones");
    static_assert(2 * (bitonicAbove + 1) + networkSize >= bitonicHalfUpTo, "room for the network of 64");
    static_assert(2 * (bitonicHalfUpTo + 1) + networkSize >= bitonicUpTo, "room for the network of 128");
    if (candidates.count <= fewPlacesUpTo)
        return Ordering::fewPlaces;
    if (traits.hasBitonicNetwork && candidates.count > bitonicAbove && candidates.count <= bitonicUpTo)
        return Ordering::bitonic;
    if (candidates.inMembers && (deep || candidates.count > sortAbove))
        return Ordering::fromMembers;
    return Ordering::radix;
}

// The radix sort of the candidates in values: told their range where the
// compaction or the narrowing found the least of them (the largest
// magnitude is always one), and with the appended 0, last when everything
// was kept, left last: its keys then span only the magnitudes' own bits.
CONETOOLS_TARGET_SCALAR void sortByRadix(double largest, double *values, const Candidates &candidates)
{
    if (candidates.summed && !candidates.everything)
        sortMagnitudesInRange(values, candidates.count, values + candidates.count, candidates.smallest, largest);
    else
        sortMagnitudesDescending(values, candidates.everything ? candidates.count - 1 : candidates.count,
                                 values + candidates.count);
}

// The level over the candidates, put in order as ordering says: false when
// the magnitudes sorted from the members did not search in order after
// all, which leaves the caller to search them written out.
CONETOOLS_TARGET_SCALAR bool searchInOrdering(Ordering ordering, double t, const GatheredGroup &group,
                                              const double *memberValues, double threshold, double *values,
                                              Candidates &candidates, Level &level)
{
    const int32_t k = group.k;
    if (ordering == Ordering::fromMembers) {
        sortMemberMagnitudes(memberValues, k, values, values + candidates.count, group.smallest, group.largest);
        if (candidates.everything)
            values[k] = 0.0;
        return searchIfInOrder(t, k, values, candidates.count, candidates.nextBelow, level);
    }
    writeCandidates(memberValues, k, threshold, values, candidates);
    const int32_t length = candidates.everything ? k : candidates.count;
    if (ordering == Ordering::fewPlaces)
        sortFewCandidates(values, candidates.count);
    else if (searchIfInOrder(t, length, values, candidates.count, candidates.nextBelow, level))
        return true;
#if defined(CONETOOLS_BITONIC_NETWORK)
    else if (ordering == Ordering::bitonic)
        sortByBitonic(values, candidates.count);
#endif
    else
        sortByRadix(group.largest, values, candidates);
    searchIfInOrder(t, length, values, candidates.count, candidates.nextBelow, level);
    return true;
}

// Writes the outcome of a level the search found for a group without NaN
// members: its members clipped to it, or, when no level passed, zero. A
// clip whose cutoff exceeds c is a clamp to [-c, c], taken by the target's
// clamp.
CONETOOLS_TARGET_SCALAR void projectAtLevel(const GroupLayout &layout, int32_t g, double *y, const double *memberValues,
                                            const Level &level)
{
    if (!level.found)
        zero(layout, g, y);
    else if (level.cutoff > level.c)
        clamp(layout, g, y, memberValues, level.c);
    else
        clipGroup(layout, g, y, memberValues, level.c, level.cutoff);
}

// The search over the candidates, kept with threshold; true when it settled
// the group, which it always does when they are everything. deep: the
// search will read nearly all of them (see narrowCandidates).
CONETOOLS_TARGET_SCALAR bool searchCandidates(const GroupLayout &layout, int32_t g, double *y,
                                              const double *memberValues, double *values, Candidates &candidates,
                                              double threshold, const GatheredGroup &group, bool deep)
{
    Level level;
    if (!searchInOrdering(chooseOrdering(candidates, deep), layout.x[layout.n + g], group, memberValues, threshold,
                          values, candidates, level))
        return false;
    if (!level.found && !candidates.everything)
        return false;
    projectAtLevel(layout, g, y, memberValues, level);
    return true;
}

}  // namespace

CONETOOLS_TARGET_SCALAR void projectFromCandidates(const GroupLayout &layout, int32_t g, double *y,
                                                   const MaxNormScratch &scratch, const GatheredGroup &group)
{
    const double t = layout.x[layout.n + g];
    const int32_t k = group.k;
    double *values = scratch.magnitudes;

    // The first candidate's level is a first threshold. When it is not
    // positive, the bound outweighs the largest magnitude: the group is zero
    // when it outweighs them all, which the sum in any order settles unless
    // it is too close to call.
    double threshold = justBelow((t + (0.0 + group.largest)) / 2.0);
    if (!(threshold > 0)) {
        if (t + group.sumEstimate + 2 * zeroMargin(group.sumEstimate, k) <= 0) {
            zero(layout, g, y);
            return;
        }
        threshold = justBelow((t + group.sumEstimate) / static_cast<double>(k + 1));
    }
    if (!(threshold < group.largest))
        threshold = -HUGE_VAL;
    // The average of t with the lanes' largest is often far higher, and
    // keeps far fewer candidates (bench/RESULTS.md has an example).
    const double fromLanes = justBelow((t + group.laneLargestSum) / (group.lanes + 1.0));
    if (fromLanes > threshold && fromLanes < group.largest)
        threshold = fromLanes;

    // With the threshold below every magnitude, all are candidates, which a
    // search that sorts them reads straight from the members.
    Candidates candidates = threshold < group.smallest && k >= searchWhileGatheringFrom
                          ? allCandidates(group, threshold)
                          : collectCandidates(scratch.memberValues, k, threshold, values);
    const bool deep = candidates.count > networkSize &&
                      narrowCandidates(t, group.largest, scratch.memberValues, k, threshold, values, candidates);
    if (searchCandidates(layout, g, y, scratch.memberValues, values, candidates, threshold, group, deep))
        return;
    // Not settled: the threshold was above the level after all (an estimate
    // rounded past its slack), or the magnitudes read from the members did
    // not search in order. The search cannot go on from where it stopped:
    // in the first case the magnitudes at or below the threshold, which
    // decide the level, were never kept; so it starts again from the
    // members, every magnitude a candidate and written out.
    candidates = collectCandidates(scratch.memberValues, k, -HUGE_VAL, values);
    searchCandidates(layout, g, y, scratch.memberValues, values, candidates, -HUGE_VAL, group, false);
}

#define CONETOOLS_MAX_NORM_CANDIDATES
#endif
