// Max-norm cone projection of one group (w, t). Three outcomes: inside (no
// |w_i| exceeds t: copy), clip (the largest magnitudes are cut to a common
// level c > 0 and keep their signs, and the bound becomes c), or zero.
// The level is found by sorting the magnitudes, with a 0 appended, into
// non-increasing order and taking the first prefix l whose average with t,
// c = (t + s_l) / (l + 2), is positive and exceeds the next magnitude.
//
// Every comparison is ordered (false against a NaN), so NaN members and
// bounds take the paths the comparisons give them; the sort's pivot and scan
// steps are kept exactly, since they decide where a NaN magnitude lands.
// Groups without a NaN magnitude take the same search over a heap instead of
// the sort, which is quadratic on ordered or equal magnitudes.
#include "max_norm_rule.h"

#include <math.h>

#include "branch_free.h"
#include "level_candidates.h"
#include "magnitude_heap.h"

int32_t partition(double *values, int32_t lo, int32_t hi)
{
    const double pivot = values[lo];
    int32_t i = lo;
    int32_t j = hi + 1;
    for (;;) {
        ++i;
        while (i <= hi && values[i] >= pivot)
            ++i;
        --j;
        while (pivot > values[j])  // stops at lo at the latest: pivot > pivot is false
            --j;
        if (i >= j)
            break;
        const double swapped = values[i];
        values[i] = values[j];
        values[j] = swapped;
    }
    values[lo] = values[j];
    values[j] = pivot;
    return j;
}

void quickSort(double *values, int32_t lo, int32_t hi)
{
    // The two sides are disjoint, so sorting them in either order gives the
    // same arrangement; recursing into the smaller one bounds the depth by
    // log2 of the range even when every partition is lopsided.
    while (lo < hi) {
        const int32_t q = partition(values, lo, hi);
        if (q - lo < hi - q) {
            quickSort(values, lo, q - 1);
            lo = q + 1;
        } else {
            quickSort(values, q + 1, hi);
            hi = q - 1;
        }
    }
}

namespace {

// One pass over a group's members: their values (memberValues[0 .. k-1]),
// whether any magnitude exceeds the bound, whether one is NaN, and the two
// largest of the magnitudes with the appended 0, which decide the first
// candidate of the search.
struct GatheredGroup {
    int32_t k;             // member positions of the group
    bool inside;           // no magnitude exceeds the bound
    bool anyNaN;           // some member is NaN
    double largest;        // largest magnitude, or the appended 0 (NaN-free groups only)
    double secondLargest;  // the next one in non-increasing order (NaN-free groups only)
};

GatheredGroup gatherGroup(const GroupLayout &layout, int32_t g, double *memberValues)
{
    const double *x = layout.x;
    const double t = x[layout.n + g];
    int32_t k = 0;
    bool exceeds = false;
    bool anyNaN = false;
    double largest = 0.0;
    double secondLargest = -1.0;
    // Without branches, so that the loads of the members overlap. fabs
    // differs from absolute() only in the sign of a zero or a NaN, which no
    // comparison here can see.
    for (int32_t p = layout.groupStart[g]; p < layout.groupStart[g + 1]; ++p) {
        const double value = x[layout.groupMembers[p]];
        const double magnitude = fabs(value);
        memberValues[k++] = value;
        exceeds |= magnitude > t;
        anyNaN |= magnitude != magnitude;
        const double displaced = smaller(largest, magnitude);
        largest = larger(magnitude, largest);
        secondLargest = larger(displaced, secondLargest);
    }
    return GatheredGroup{k, !exceeds, anyNaN, largest, secondLargest};
}

void copyGroup(const GroupLayout &layout, int32_t g, double *y, const double *memberValues)
{
    int32_t i = 0;
    for (int32_t p = layout.groupStart[g]; p < layout.groupStart[g + 1]; ++p)
        y[layout.groupMembers[p]] = memberValues[i++];
    y[layout.n + g] = layout.x[layout.n + g];
}

// Members whose magnitude reaches cutoff become +-c, the rest are copied;
// the bound becomes c.
void clipGroup(const GroupLayout &layout, int32_t g, double *y, const double *memberValues, double c,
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

void zeroGroup(const GroupLayout &layout, int32_t g, double *y)
{
    for (int32_t p = layout.groupStart[g]; p < layout.groupStart[g + 1]; ++p)
        y[layout.groupMembers[p]] = 0.0;
    y[layout.n + g] = 0.0;
}

// The threshold search over the first `length` magnitudes in non-increasing
// order: clips at the first prefix l whose level c = (t + s) / (l + 2) is
// positive and exceeds the next magnitude, and tells whether it did.
// order.take() hands out the next largest, order.peek() the one after it.
template <typename Order>
bool searchLevel(const GroupLayout &layout, int32_t g, double *y, const double *memberValues, int32_t length,
                 Order &order)
{
    const double t = layout.x[layout.n + g];
    double s = 0.0;
    for (int32_t l = 0; l < length; ++l) {
        const double current = order.take();
        s = s + current;
        const double c = (t + s) / static_cast<double>(l + 2);
        if (c > 0 && c > order.peek()) {
            clipGroup(layout, g, y, memberValues, c, current);
            return true;
        }
    }
    return false;
}

// magnitudes[0 .. k] sorted by quickSort: the documented order, which also
// fixes the outcome when a magnitude is NaN.
struct SortedOrder {
    const double *values;
    int32_t next;
    double take() { return values[next++]; }
    double peek() const { return values[next]; }
};

// Candidates without NaN popped from a heap, then the largest magnitude left
// out: the running sum adds the same values in the same order as the sort
// would (equal values in any order, and +0 and -0 add alike), so level and
// cutoff are bit for bit the sorted ones.
struct CandidateOrder {
    double *values;
    int32_t remaining;
    double nextBelow;
    double take() { return popLargestMagnitude(values, remaining); }
    double peek() const { return remaining > 0 ? values[0] : nextBelow; }
};

void searchSorted(const GroupLayout &layout, int32_t g, double *y, const double *memberValues, double *magnitudes,
                  int32_t k)
{
    for (int32_t i = 0; i < k; ++i)
        magnitudes[i] = absolute(memberValues[i]);
    magnitudes[k] = 0.0;
    quickSort(magnitudes, 0, k);
    SortedOrder order{magnitudes, 0};
    if (!searchLevel(layout, g, y, memberValues, k, order))
        zeroGroup(layout, g, y);
}

// A few candidates sorted in place, then the largest magnitude left out.
struct SortedCandidates {
    const double *values;
    int32_t next;
    int32_t count;
    double nextBelow;
    double take() { return values[next++]; }
    double peek() const { return next < count ? values[next] : nextBelow; }
};

// Puts the larger of a pair first.
inline void orderPair(double &first, double &second)
{
    const double high = larger(first, second);
    second = smaller(first, second);
    first = high;
}

// Sorts up to 8 candidates into non-increasing order with a fixed network
// of 19 comparisons, so that no branch depends on their values.
void sortFewCandidates(double *candidates, int32_t count)
{
    double v[8] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int32_t i = 0; i < count; ++i)
        v[i] = candidates[i];
    orderPair(v[0], v[2]); orderPair(v[1], v[3]); orderPair(v[4], v[6]); orderPair(v[5], v[7]);
    orderPair(v[0], v[4]); orderPair(v[1], v[5]); orderPair(v[2], v[6]); orderPair(v[3], v[7]);
    orderPair(v[0], v[1]); orderPair(v[2], v[3]); orderPair(v[4], v[5]); orderPair(v[6], v[7]);
    orderPair(v[2], v[4]); orderPair(v[3], v[5]);
    orderPair(v[1], v[4]); orderPair(v[3], v[6]);
    orderPair(v[1], v[2]); orderPair(v[3], v[4]); orderPair(v[5], v[6]);
    for (int32_t i = 0; i < count; ++i)
        candidates[i] = v[i];
}

// The search over the candidates; true when it settled the group, which it
// always does when they are everything.
bool searchCandidates(const GroupLayout &layout, int32_t g, double *y, const double *memberValues,
                      double *candidates, const LevelCandidates &kept, int32_t k)
{
    const int32_t length = kept.everything ? k : kept.count;
    bool settled;
    if (kept.count <= 8) {
        sortFewCandidates(candidates, kept.count);
        SortedCandidates order{candidates, 0, kept.count, kept.nextBelow};
        settled = searchLevel(layout, g, y, memberValues, length, order);
    } else {
        buildMagnitudeHeap(candidates, kept.count);
        CandidateOrder order{candidates, kept.count, kept.nextBelow};
        settled = searchLevel(layout, g, y, memberValues, length, order);
    }
    if (settled)
        return true;
    if (!kept.everything)
        return false;
    zeroGroup(layout, g, y);
    return true;
}

// An outside group without NaN magnitudes.
void projectOutside(const GroupLayout &layout, int32_t g, double *y, const double *memberValues, double *magnitudes,
                    const GatheredGroup &group)
{
    const double t = layout.x[layout.n + g];
    const int32_t k = group.k;

    // Many groups clip at the first candidate, which needs only the two
    // largest magnitudes.
    const double c = (t + (0.0 + group.largest)) / 2.0;
    if (c > 0 && c > group.secondLargest) {
        clipGroup(layout, g, y, memberValues, c, group.largest);
        return;
    }

    // The second candidate's level is a first threshold. When it is not
    // positive, the bound outweighs the largest magnitudes: the group is zero
    // when it outweighs them all, which the sum in any order settles unless
    // it is too close to call.
    double threshold = justBelow(((t + group.largest) + group.secondLargest) / 3.0);
    if (!(threshold > 0)) {
        const MagnitudeSum total = sumMagnitudes(memberValues, k);
        if (t + total.sum + 2 * total.errorBound <= 0) {
            zeroGroup(layout, g, y);
            return;
        }
        threshold = justBelow((t + total.sum) / static_cast<double>(k + 1));
    }
    if (!(threshold < group.largest))
        threshold = -HUGE_VAL;

    LevelCandidates kept = collectCandidates(memberValues, k, threshold, magnitudes);
    narrowCandidates(t, group.largest, magnitudes, kept);
    if (searchCandidates(layout, g, y, memberValues, magnitudes, kept, k))
        return;
    // The threshold was above the level after all: search everything.
    kept = collectCandidates(memberValues, k, -HUGE_VAL, magnitudes);
    searchCandidates(layout, g, y, memberValues, magnitudes, kept, k);
}

}  // namespace

void projectMaxNormGroup(const GroupLayout &layout, int32_t g, double *y, double *memberValues,
                         double *magnitudes)
{
    const GatheredGroup group = gatherGroup(layout, g, memberValues);
    if (group.inside)
        copyGroup(layout, g, y, memberValues);
    else if (group.anyNaN)
        searchSorted(layout, g, y, memberValues, magnitudes, group.k);
    else
        projectOutside(layout, g, y, memberValues, magnitudes, group);
}

void projectMaxNormGroupSorted(const GroupLayout &layout, int32_t g, double *y, double *memberValues,
                               double *magnitudes)
{
    const GatheredGroup group = gatherGroup(layout, g, memberValues);
    if (group.inside)
        copyGroup(layout, g, y, memberValues);
    else
        searchSorted(layout, g, y, memberValues, magnitudes, group.k);
}
