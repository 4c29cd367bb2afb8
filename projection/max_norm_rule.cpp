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

// One pass over a group's members: their values (memberValues[0 .. k-1]) and
// magnitudes (magnitudes[0 .. k-1]), whether any magnitude exceeds the bound,
// whether one is NaN, and the two largest of the magnitudes with the
// appended 0, which decide the first candidate of the search.
struct GatheredGroup {
    int32_t k;
    bool inside;
    bool anyNaN;
    double largest;
    double secondLargest;
};

GatheredGroup gatherGroup(const GroupLayout &layout, int32_t g, double *memberValues, double *magnitudes)
{
    const double *x = layout.x;
    const double t = x[layout.n + g];
    GatheredGroup group{0, true, false, 0.0, -1.0};
    for (int32_t p = layout.groupStart[g]; p < layout.groupStart[g + 1]; ++p) {
        const double value = x[layout.groupMembers[p]];
        const double magnitude = absolute(value);
        memberValues[group.k] = value;
        magnitudes[group.k] = magnitude;
        ++group.k;
        group.inside = group.inside && !(magnitude > t);
        group.anyNaN = group.anyNaN || magnitude != magnitude;
        // Without branches, so that the loads of the members overlap; only
        // NaN-free groups use these two.
        const double displaced = magnitude > group.largest ? group.largest : magnitude;
        group.largest = magnitude > group.largest ? magnitude : group.largest;
        group.secondLargest = displaced > group.secondLargest ? displaced : group.secondLargest;
    }
    magnitudes[group.k] = 0.0;
    return group;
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
        const double level = value >= 0 ? c : -c;
        y[layout.groupMembers[p]] = absolute(value) >= cutoff ? level : value;
    }
    y[layout.n + g] = c;
}

void zeroGroup(const GroupLayout &layout, int32_t g, double *y)
{
    for (int32_t p = layout.groupStart[g]; p < layout.groupStart[g + 1]; ++p)
        y[layout.groupMembers[p]] = 0.0;
    y[layout.n + g] = 0.0;
}

// The threshold search: takes the magnitudes (with the appended 0) in
// non-increasing order from `order` and clips at the first prefix l whose
// level c = (t + s) / (l + 2) is positive and exceeds the next magnitude.
// order.take() hands out the next largest, order.peek() the one after it.
template <typename Order>
void thresholdSearch(const GroupLayout &layout, int32_t g, double *y, const double *memberValues, int32_t k,
                     Order &order)
{
    const double t = layout.x[layout.n + g];
    double s = 0.0;
    for (int32_t l = 0; l < k; ++l) {
        const double current = order.take();
        s = s + current;
        const double c = (t + s) / static_cast<double>(l + 2);
        if (c > 0 && c > order.peek()) {
            clipGroup(layout, g, y, memberValues, c, current);
            return;
        }
    }
    zeroGroup(layout, g, y);
}

// magnitudes[0 .. k] sorted by quickSort: the documented order, which also
// fixes the outcome when a magnitude is NaN.
struct SortedOrder {
    const double *values;
    int32_t next;
    double take() { return values[next++]; }
    double peek() const { return values[next]; }
};

// The same order for magnitudes without NaN, popped from a heap: the running
// sum adds the same values in the same order (equal values in any order, and
// +0 and -0 add alike), so level and cutoff are bit for bit the sorted ones.
struct HeapOrder {
    double *values;
    int32_t remaining;
    double take() { return popLargestMagnitude(values, remaining); }
    double peek() const { return values[0]; }
};

void searchSorted(const GroupLayout &layout, int32_t g, double *y, const double *memberValues, double *magnitudes,
                  int32_t k)
{
    quickSort(magnitudes, 0, k);
    SortedOrder order{magnitudes, 0};
    thresholdSearch(layout, g, y, memberValues, k, order);
}

void searchHeap(const GroupLayout &layout, int32_t g, double *y, const double *memberValues, double *magnitudes,
                int32_t k)
{
    buildMagnitudeHeap(magnitudes, k + 1);
    HeapOrder order{magnitudes, k + 1};
    thresholdSearch(layout, g, y, memberValues, k, order);
}

}  // namespace

void projectMaxNormGroup(const GroupLayout &layout, int32_t g, double *y, double *memberValues,
                         double *magnitudes)
{
    const GatheredGroup group = gatherGroup(layout, g, memberValues, magnitudes);
    if (group.inside) {
        copyGroup(layout, g, y, memberValues);
        return;
    }
    if (group.anyNaN) {
        searchSorted(layout, g, y, memberValues, magnitudes, group.k);
        return;
    }
    // Most groups clip at the first candidate, which needs only the two
    // largest magnitudes; the heap is built only when it fails.
    const double s = 0.0 + group.largest;
    const double c = (layout.x[layout.n + g] + s) / 2.0;
    if (c > 0 && c > group.secondLargest) {
        clipGroup(layout, g, y, memberValues, c, group.largest);
        return;
    }
    searchHeap(layout, g, y, memberValues, magnitudes, group.k);
}

void projectMaxNormGroupSorted(const GroupLayout &layout, int32_t g, double *y, double *memberValues,
                               double *magnitudes)
{
    const GatheredGroup group = gatherGroup(layout, g, memberValues, magnitudes);
    if (group.inside)
        copyGroup(layout, g, y, memberValues);
    else
        searchSorted(layout, g, y, memberValues, magnitudes, group.k);
}
