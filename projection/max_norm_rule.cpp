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
// Groups without a NaN magnitude search only the magnitudes above a lower
// bound on the level (level_candidates.h), put in order by a small network
// or a heap, instead of sorting all of them with the documented sort, which
// is quadratic on ordered or equal magnitudes.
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
// the largest magnitude, which tells whether the group is inside, and the
// magnitudes' sum, which is NaN exactly when a member is (magnitudes are
// non-negative, so no sum of them is otherwise NaN).
struct GatheredGroup {
    int32_t k;        // member positions of the group
    double largest;   // largest magnitude, NaN members skipped; -inf when there is none
    double sum;       // magnitudes summed in member order (an estimate, not the level's sum)
    bool inside(double t) const { return !(largest > t); }
    bool anyNaN() const { return sum != sum; }
};

GatheredGroup gatherGroup(const GroupLayout &layout, int32_t g, double *memberValues)
{
    const double *x = layout.x;
    int32_t k = 0;
    double largest = -HUGE_VAL;
    double sum = 0.0;
    // Without branches, so that the loads of the members overlap. fabs
    // differs from absolute() only in the sign of a zero or a NaN, which no
    // comparison here can see.
    for (int32_t p = layout.groupStart[g]; p < layout.groupStart[g + 1]; ++p) {
        const double value = x[layout.groupMembers[p]];
        const double magnitude = fabs(value);
        memberValues[k++] = value;
        largest = larger(magnitude, largest);  // a NaN magnitude loses
        sum += magnitude;
    }
    return GatheredGroup{k, largest, sum};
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

// clipGroup for a group without NaN members whose cutoff exceeds c: no
// magnitude lies between the cutoff and c (the next one is below c), so
// clipping is clamping to [-c, c], and members below c keep their bits.
void clampGroup(const GroupLayout &layout, int32_t g, double *y, const double *memberValues, double c)
{
    int32_t i = 0;
    for (int32_t p = layout.groupStart[g]; p < layout.groupStart[g + 1]; ++p)
        y[layout.groupMembers[p]] = larger(smaller(memberValues[i++], c), -c);
    y[layout.n + g] = c;
}

void zeroGroup(const GroupLayout &layout, int32_t g, double *y)
{
    for (int32_t p = layout.groupStart[g]; p < layout.groupStart[g + 1]; ++p)
        y[layout.groupMembers[p]] = 0.0;
    y[layout.n + g] = 0.0;
}

// What the threshold search found: the level c and the magnitude at its
// prefix end, which members must reach to clip.
struct Level {
    bool found;
    double c;
    double cutoff;
};

// The threshold search over the first `length` magnitudes in non-increasing
// order: the first prefix l whose level c = (t + s) / (l + 2) is positive and
// exceeds the next magnitude. order.take() hands out the next largest,
// order.peek() the one after it.
template <typename Order>
Level searchLevel(double t, int32_t length, Order &order)
{
    double s = 0.0;
    for (int32_t l = 0; l < length; ++l) {
        const double current = order.take();
        s = s + current;
        const double c = (t + s) / static_cast<double>(l + 2);
        if (c > 0 && c > order.peek())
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
    // The documented order, which also fixes the outcome when a magnitude
    // is NaN.
    quickSort(magnitudes, 0, k);
    SortedOrder order{magnitudes, 0, k + 1, 0.0};
    const Level level = searchLevel(layout.x[layout.n + g], k, order);
    if (level.found)
        clipGroup(layout, g, y, memberValues, level.c, level.cutoff);
    else
        zeroGroup(layout, g, y);
}

// Puts the larger of a pair first.
inline void orderPair(double &first, double &second)
{
    const double high = larger(first, second);
    second = smaller(first, second);
    first = high;
}

// Sorts up to networkSize candidates into non-increasing order with a fixed
// network of 19 comparisons, so that no branch depends on their values or
// count: the places after them hold -inf meanwhile (magnitudePadding).
const int32_t networkSize = 8;
static_assert(magnitudePadding >= networkSize, "the network reads and writes networkSize places");

void sortFewCandidates(double *candidates, int32_t count)
{
    double *padding = candidates + count;
    padding[0] = padding[1] = padding[2] = padding[3] = -HUGE_VAL;
    padding[4] = padding[5] = padding[6] = padding[7] = -HUGE_VAL;
    double v0 = candidates[0], v1 = candidates[1], v2 = candidates[2], v3 = candidates[3];
    double v4 = candidates[4], v5 = candidates[5], v6 = candidates[6], v7 = candidates[7];
    orderPair(v0, v2); orderPair(v1, v3); orderPair(v4, v6); orderPair(v5, v7);
    orderPair(v0, v4); orderPair(v1, v5); orderPair(v2, v6); orderPair(v3, v7);
    orderPair(v0, v1); orderPair(v2, v3); orderPair(v4, v5); orderPair(v6, v7);
    orderPair(v2, v4); orderPair(v3, v5);
    orderPair(v1, v4); orderPair(v3, v6);
    orderPair(v1, v2); orderPair(v3, v4); orderPair(v5, v6);
    candidates[0] = v0; candidates[1] = v1; candidates[2] = v2; candidates[3] = v3;
    candidates[4] = v4; candidates[5] = v5; candidates[6] = v6; candidates[7] = v7;
}

// Puts few candidates in order and tells whether values[0 .. count-1] are
// now non-increasing; many are left as they are, and are in order only
// when they came so (equal or sorted magnitudes), needing no heap.
bool putInOrder(double *values, int32_t count)
{
    if (count <= networkSize) {
        sortFewCandidates(values, count);
        return true;
    }
    for (int32_t i = 1; i < count; ++i)
        if (values[i] > values[i - 1])
            return false;
    return true;
}

// The search over the candidates; true when it settled the group, which it
// always does when they are everything.
bool searchCandidates(const GroupLayout &layout, int32_t g, double *y, const double *memberValues,
                      double *candidates, const LevelCandidates &kept, int32_t k)
{
    const double t = layout.x[layout.n + g];
    const int32_t length = kept.everything ? k : kept.count;
    Level level;
    if (putInOrder(candidates, kept.count)) {
        SortedOrder order{candidates, 0, kept.count, kept.nextBelow};
        level = searchLevel(t, length, order);
    } else {
        buildMagnitudeHeap(candidates, kept.count);
        CandidateOrder order{candidates, kept.count, kept.nextBelow};
        level = searchLevel(t, length, order);
    }
    if (level.found) {
        if (level.cutoff > level.c)
            clampGroup(layout, g, y, memberValues, level.c);
        else
            clipGroup(layout, g, y, memberValues, level.c, level.cutoff);
        return true;
    }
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

    // The first candidate's level is a first threshold. When it is not
    // positive, the bound outweighs the largest magnitude: the group is zero
    // when it outweighs them all, which the sum in any order settles unless
    // it is too close to call.
    double threshold = justBelow((t + (0.0 + group.largest)) / 2.0);
    if (!(threshold > 0)) {
        const double errorBound = magnitudeSumErrorBound(group.sum, k);
        if (t + group.sum + 2 * errorBound <= 0) {
            zeroGroup(layout, g, y);
            return;
        }
        threshold = justBelow((t + group.sum) / static_cast<double>(k + 1));
    }
    if (!(threshold < group.largest))
        threshold = -HUGE_VAL;

    LevelCandidates kept = collectCandidates(memberValues, k, threshold, magnitudes);
    if (kept.count > networkSize)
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
    if (group.inside(layout.x[layout.n + g]))
        copyGroup(layout, g, y, memberValues);
    else if (group.anyNaN())
        searchSorted(layout, g, y, memberValues, magnitudes, group.k);
    else
        projectOutside(layout, g, y, memberValues, magnitudes, group);
}

void projectMaxNormGroupSorted(const GroupLayout &layout, int32_t g, double *y, double *memberValues,
                               double *magnitudes)
{
    const GatheredGroup group = gatherGroup(layout, g, memberValues);
    if (group.inside(layout.x[layout.n + g]))
        copyGroup(layout, g, y, memberValues);
    else
        searchSorted(layout, g, y, memberValues, magnitudes, group.k);
}
