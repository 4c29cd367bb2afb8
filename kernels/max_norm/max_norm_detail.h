// The max-norm rule's inner steps, shared by its sources:
//   max_norm_rule.cpp        which path a group takes
//   max_norm_sorted.cpp      the documented search over all magnitudes sorted
//   max_norm_candidates.cpp  the same search over the few that can matter
//   max_norm_gather.cpp      reading a large group's members in vector lanes
// A group's outcome is one of three: inside (no |w_i| exceeds t: copy), clip
// (the largest magnitudes are cut to a common level c > 0 and keep their
// signs, and the bound becomes c), or zero. The level is found by sorting
// the magnitudes, with a 0 appended, into non-increasing order and taking
// the first prefix l whose average with t, c = (t + s_l) / (l + 2), is
// positive and exceeds the next magnitude.
//
// Every comparison is ordered (false against a NaN), so NaN members and
// bounds take the paths the comparisons give them.
#ifndef CONETOOLS_MAX_NORM_DETAIL_H
#define CONETOOLS_MAX_NORM_DETAIL_H

#include <math.h>
#include <stdint.h>

#include "../common/branch_free.h"
#include "../common/instruction_sets.h"
#include "conetools/max_norm_rule.h"

namespace conetools {
namespace detail {

// Room past a group's magnitudes that the sorting network of a few
// candidates fills with -inf, so that it runs without branches on their
// count; it sorts up to this many.
constexpr int32_t networkSize = 16;

// value when value >= 0, else -value: absolute(-0.0) is -0.0, a NaN stays NaN.
inline double absolute(double value)
{
    return value >= 0 ? value : -value;
}

// A page, in bytes and in doubles.
constexpr uintptr_t pageBytes = 4096;
constexpr size_t pageDoubles = pageBytes / sizeof(double);

// The scratch with memberValues moved forward, by less than the page of
// room maxNormScratchSize adds, to the same place within a page as y at
// group g's first member. A group's values are read back from memberValues
// in member order while y is written at its members: where those lie in
// order just past the values' place within a page, the processor takes each
// read for one that may depend on the writes just made and holds it (one
// group of 100,000 sorted magnitudes took 1.5 times as long).
inline MaxNormScratch placedLike(const MaxNormScratch &scratch, const GroupLayout &layout, int32_t g,
                                 const double *y)
{
    if (groupSize(layout, g) == 0)
        return scratch;
    const uintptr_t first = reinterpret_cast<uintptr_t>(y + layout.groupMembers[layout.groupStart[g]]);
    const uintptr_t offset = (first - reinterpret_cast<uintptr_t>(scratch.memberValues)) % pageBytes;
    if (offset % sizeof(double) != 0)
        return scratch;
    return MaxNormScratch{scratch.memberValues + offset / sizeof(double), scratch.magnitudes};
}

// Hoare partition of values[lo..hi] around the first element; returns the
// pivot's final index.
int32_t partition(double *values, int32_t lo, int32_t hi);

// Sorts values[lo..hi] (inclusive) into non-increasing order in place.
void quickSort(double *values, int32_t lo, int32_t hi);

// What the threshold search found: the level c and the magnitude at its
// prefix end, which members must reach to clip.
struct Level {
    bool found;
    double c;
    double cutoff;
};

// Whether the level of a prefix with sum s and places = l + 2 terms,
// c = (t + s) / places, is positive and exceeds next; c is set when it is.
// Most levels fail, and a division per level would cost more than the
// running sum that bounds a search. A level fails for certain when
// t + s < next * places as rounded: rounding never reverses an order, so the
// exact product exceeds t + s too, the exact quotient lies below next, and
// its rounding cannot exceed next (an overflow to inf is such a rounding).
// Only the other levels divide; a NaN makes the test false and takes the
// division.
inline bool levelPasses(double t, double s, double places, double next, double &c)
{
    if (t + s < next * places)
        return false;
    c = (t + s) / places;
    return c > 0 && c > next;
}

// Four levels in a row at once, for a search reading magnitudes in order:
// level j adds current[j] to the running sum (s_j = s_{j-1} + current[j],
// from s) and has next[j] next and places + j places. True when every
// next[j] <= current[j] (in order; false with a NaN) and every level fails
// for certain by the test of levelPasses; then sum is s_3. Otherwise the
// caller takes the four one at a time. The tests run in pairs of lanes,
// each lane exactly the scalar test; one branch for four levels makes a
// long run of failing levels cost about its additions, whatever the code's
// placement (one level at a time, with two taken branches each, the same
// search ran 1.4 times slower after an unrelated change moved it).
inline bool fourLevelsFail(double t, double s, double places, const double *current, const double *next,
                           double &sum)
{
    typedef double Pair __attribute__((vector_size(16)));
    typedef int64_t PairMask __attribute__((vector_size(16)));
    const double s0 = s + current[0], s1 = s0 + current[1], s2 = s1 + current[2], s3 = s2 + current[3];
    const Pair bound = {t, t};
    const Pair sums01 = {s0, s1}, sums23 = {s2, s3};
    const Pair current01 = {current[0], current[1]}, current23 = {current[2], current[3]};
    const Pair next01 = {next[0], next[1]}, next23 = {next[2], next[3]};
    const Pair places01 = {places, places + 1.0}, places23 = {places + 2.0, places + 3.0};
    const PairMask fail = (next01 <= current01) & (next23 <= current23) & (bound + sums01 < next01 * places01) &
                          (bound + sums23 < next23 * places23);
    sum = s3;
    return fail[0] & fail[1];
}

// One pass over a group's members: their values (memberValues[0 .. k-1]),
// the largest magnitude, which tells whether the group is inside, and the
// magnitudes' sum, which is NaN exactly when a member is (magnitudes are
// non-negative, so no sum of them is otherwise NaN). While the magnitudes
// come in non-increasing order, the pass also runs the documented search
// over them as they come: in that order they are already sorted, so a
// group whose members are in order (equal or sorted magnitudes) is
// settled in the same pass, and its running sum waits on no other step.
struct GatheredGroup {
    int32_t k;        // member positions of the group
    double largest;   // largest magnitude, NaN members skipped; -inf when there is none
    double sum;       // magnitudes summed in no set order (an estimate, not the level's sum)
    // The largest magnitude of each lane of the out-of-order pass (eight
    // with AVX-512, else four), summed: each lane reads its own members, so
    // these are `lanes` of the group's magnitudes. A lane that read none
    // makes the sum -inf.
    double laneLargestSum;
    int32_t lanes;
    bool searched;    // level is the documented search's outcome (for a group outside without NaN)
    Level level;
    bool inside(double t) const { return !(largest > t); }
    bool anyNaN() const { return sum != sum; }
};

// The members at members[first .. k-1] stored to memberValues, their
// largest magnitude and their magnitudes' sum added to largest and sum.
// Without branches, and with four running maxima and sums (neither needs an
// order), so that the loads of the members overlap rather than wait on one
// chain of additions. fabs differs from absolute() only in the sign of a
// zero or a NaN, which no comparison here can see.
// laneLargestSum is set to the four maxima summed (see GatheredGroup).
// With stopAbove, it stops after the four (or, at the end, the one) that
// hold a magnitude above below, with first moved past them, and returns
// false; it returns true when it took all.
template <bool stopAbove>
inline bool gatherMembersWhile(const double *x, const int32_t *members, int32_t &first, int32_t k,
                               double *memberValues, double &largest, double &sum, double &laneLargestSum,
                               double below = 0.0)
{
    double largest0 = largest, largest1 = -HUGE_VAL, largest2 = -HUGE_VAL, largest3 = -HUGE_VAL;
    double sum0 = sum, sum1 = 0.0, sum2 = 0.0, sum3 = 0.0;
    bool atMost = true;
    int32_t i = first;
    for (; atMost && i + 4 <= k; i += 4) {
        const double v0 = x[members[i]], v1 = x[members[i + 1]], v2 = x[members[i + 2]], v3 = x[members[i + 3]];
        memberValues[i] = v0;
        memberValues[i + 1] = v1;
        memberValues[i + 2] = v2;
        memberValues[i + 3] = v3;
        largest0 = larger(fabs(v0), largest0);  // a NaN magnitude loses
        largest1 = larger(fabs(v1), largest1);
        largest2 = larger(fabs(v2), largest2);
        largest3 = larger(fabs(v3), largest3);
        sum0 += fabs(v0);
        sum1 += fabs(v1);
        sum2 += fabs(v2);
        sum3 += fabs(v3);
        if (stopAbove)
            atMost = static_cast<int>(fabs(v0) <= below) & static_cast<int>(fabs(v1) <= below) &
                     static_cast<int>(fabs(v2) <= below) & static_cast<int>(fabs(v3) <= below);
    }
    for (; atMost && i < k; ++i) {
        const double value = x[members[i]];
        memberValues[i] = value;
        largest0 = larger(fabs(value), largest0);
        sum0 += fabs(value);
        if (stopAbove)
            atMost = fabs(value) <= below;
    }
    largest = larger(larger(largest0, largest1), larger(largest2, largest3));
    sum = (sum0 + sum1) + (sum2 + sum3);
    laneLargestSum = (largest0 + largest1) + (largest2 + largest3);
    first = i;
    return atMost;
}

inline void gatherMembers(const double *x, const int32_t *members, int32_t first, int32_t k, double *memberValues,
                          double &largest, double &sum, double &laneLargestSum)
{
    gatherMembersWhile<false>(x, members, first, k, memberValues, largest, sum, laneLargestSum);
}

// gatherMembers from first on, into group, on the given path.
void gatherMembersOnPath(InstructionSet set, const double *x, const int32_t *members, int32_t first, double *memberValues,
                         GatheredGroup &group);

// Smaller groups are gathered without the search: their sort costs little,
// and a branch that breaks off at a random place costs them more (10,000
// groups of 10 took 1.10 against 0.95 ms with it).
constexpr int32_t searchWhileGatheringFrom = 32;

inline GatheredGroup gatherGroup(InstructionSet set, const GroupLayout &layout, int32_t g, double *memberValues)
{
    const double *x = layout.x;
    const int32_t *members = layout.groupMembers + layout.groupStart[g];
    const int32_t k = groupSize(layout, g);
    const double t = x[layout.n + g];
    GatheredGroup group{k, -HUGE_VAL, 0.0, -HUGE_VAL, 4, false, Level{false, 0.0, 0.0}};
    if (k < searchWhileGatheringFrom) {
        gatherMembers(x, members, 0, k, memberValues, group.largest, group.sum, group.laneLargestSum);
        return group;
    }

    // The search over the sorted magnitudes m_0 >= m_1 >= ... then the
    // appended 0, level l tested once m_{l+1} is read. previous is m_{i-1}.
    memberValues[0] = x[members[0]];
    double previous = fabs(memberValues[0]);
    group.largest = larger(previous, -HUGE_VAL);  // m_0, in order; a NaN magnitude loses
    double s = 0.0;
    double places = 2.0;  // l + 2
    int32_t i = 1;
    for (; i < k; ++i) {
        // Member i's level adds m_{i-1} and has m_i next: four at a time
        // while they all fail for certain.
        while (i + 4 <= k) {
            const double values[4] = {x[members[i]], x[members[i + 1]], x[members[i + 2]], x[members[i + 3]]};
            const double next[4] = {fabs(values[0]), fabs(values[1]), fabs(values[2]), fabs(values[3])};
            const double current[4] = {previous, next[0], next[1], next[2]};
            double sum;
            if (!fourLevelsFail(t, s, places, current, next, sum))
                break;
            for (int j = 0; j < 4; ++j)
                memberValues[i + j] = values[j];
            s = sum;
            places += 4.0;
            previous = next[3];
            i += 4;
        }
        if (i == k)
            break;
        const double value = x[members[i]];
        const double magnitude = fabs(value);
        if (!(magnitude <= previous))
            break;  // out of order, or a NaN: the pass goes on without the search
        memberValues[i] = value;
        s = s + previous;
        double c;
        if (levelPasses(t, s, places, magnitude, c)) {
            // Settled at l = i - 1, as long as none after m_i exceeds it.
            group.sum = s + magnitude;  // the magnitudes read so far
            int32_t rest = i + 1;
            group.searched = gatherMembersWhile<true>(x, members, rest, k, memberValues, group.largest, group.sum,
                                                      group.laneLargestSum, magnitude);
            if (!group.searched)
                gatherMembersOnPath(set, x, members, rest, memberValues, group);
            group.level = Level{true, c, previous};
            return group;
        }
        places += 1.0;
        previous = magnitude;
    }
    group.sum = s + previous;  // the magnitudes read so far
    if (i == k) {
        // All in order: the last level's next is the appended 0.
        s = s + previous;
        double c;
        group.searched = true;
        if (levelPasses(t, s, places, 0.0, c))
            group.level = Level{true, c, previous};
        return group;
    }
    gatherMembersOnPath(set, x, members, i, memberValues, group);
    return group;
}

inline void copyGroup(const GroupLayout &layout, int32_t g, double *y, const double *memberValues)
{
    int32_t i = 0;
    for (int32_t p = layout.groupStart[g]; p < layout.groupStart[g + 1]; ++p)
        y[layout.groupMembers[p]] = memberValues[i++];
    y[layout.n + g] = layout.x[layout.n + g];
}

// Members whose magnitude reaches cutoff become +-c, the rest are copied;
// the bound becomes c.
inline void clipGroup(const GroupLayout &layout, int32_t g, double *y, const double *memberValues, double c,
                      double cutoff)
{
    int32_t i = 0;
    for (int32_t p = layout.groupStart[g]; p < layout.groupStart[g + 1]; ++p) {
        const double value = memberValues[i++];
        // value >= 0 takes +c, so a -0.0 member clips to +c; a NaN member
        // is copied, as no comparison with it holds.
        y[layout.groupMembers[p]] = selectIfAtLeast(fabs(value), cutoff, signedLike(value, c), value);
    }
    y[layout.n + g] = c;
}

inline void zeroGroup(const GroupLayout &layout, int32_t g, double *y)
{
    for (int32_t p = layout.groupStart[g]; p < layout.groupStart[g + 1]; ++p)
        y[layout.groupMembers[p]] = 0.0;
    y[layout.n + g] = 0.0;
}

// The threshold search over the first `length` magnitudes in non-increasing
// order: the first prefix l whose level c = (t + s) / (l + 2) is positive and
// exceeds the next magnitude. order.take() hands out the next largest,
// order.peek() the one after it.
template <typename Order>
Level searchLevel(double t, int32_t length, Order &order)
{
    double s = 0.0;
    double places = 2.0;  // l + 2, exact as a double for any group size
    for (int32_t l = 0; l < length; ++l, places += 1.0) {
        const double current = order.take();
        s = s + current;
        double c;
        if (levelPasses(t, s, places, order.peek(), c))
            return Level{true, c, current};
    }
    return Level{false, 0.0, 0.0};
}

// Magnitudes already in non-increasing order, then nextBelow, the largest
// one left out of them (none is when they are all k + 1).
struct SortedOrder {
    const double *values;
    int32_t next;
    int32_t count;
    double nextBelow;
    double take() { return values[next++]; }
    double peek() const { return next < count ? values[next] : nextBelow; }
};

// Writes the outcome of a level the search found for a group without NaN
// members: its members clipped to it, or, when no level passed, zero.
void projectAtLevel(InstructionSet set, const GroupLayout &layout, int32_t g, double *y, const double *memberValues,
                    const Level &level);

// The documented search: all k magnitudes and the 0, sorted.
void projectSorted(const GroupLayout &layout, int32_t g, double *y, const MaxNormScratch &scratch, int32_t k);

// The same outcome for a group with a NaN magnitude, from the documented
// sort's arrangement only as far as the search reads it.
void projectWithNaN(const GroupLayout &layout, int32_t g, double *y, const MaxNormScratch &scratch, int32_t k);

// The same outcome for a group outside the cone without NaN magnitudes,
// from the magnitudes that can decide its level.
void projectFromCandidates(InstructionSet set, const GroupLayout &layout, int32_t g, double *y, const MaxNormScratch &scratch,
                           const GatheredGroup &group);

// projectMaxNormGroup and projectMaxNormGroups on the given path, which the
// processor must support (supported()); every path gives the same bits.
void projectMaxNormGroupOn(InstructionSet set, const GroupLayout &layout, int32_t g, double *y,
                           const MaxNormScratch &scratch);
void projectMaxNormGroupsOn(InstructionSet set, const GroupLayout &layout, double *y, const MaxNormScratch &scratch);

}  // namespace detail
}  // namespace conetools

#endif
