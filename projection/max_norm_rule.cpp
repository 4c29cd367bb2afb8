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

// Gathers the members (step 1) and tests whether the group lies inside its
// cone, copying it when it does. Returns k, or -1 when the group was inside.
int32_t gatherOrCopyInside(const GroupLayout &layout, int32_t g, double *y, double *memberValues)
{
    const double *x = layout.x;
    const int32_t *members = layout.groupMembers;
    const int32_t first = layout.groupStart[g];
    const int32_t end = layout.groupStart[g + 1];
    int32_t k = 0;
    for (int32_t p = first; p < end; ++p)
        memberValues[k++] = x[members[p]];
    const double t = x[layout.n + g];
    for (int32_t i = 0; i < k; ++i) {
        if (absolute(memberValues[i]) > t)
            return k;
    }
    for (int32_t p = first; p < end; ++p)
        y[members[p]] = x[members[p]];
    y[layout.n + g] = t;
    return -1;
}

// Members whose magnitude reaches cutoff become +-c, the rest are copied;
// the bound becomes c.
void clipGroup(const GroupLayout &layout, int32_t g, double *y, double c, double cutoff)
{
    const double *x = layout.x;
    for (int32_t p = layout.groupStart[g]; p < layout.groupStart[g + 1]; ++p) {
        const int32_t m = layout.groupMembers[p];
        if (absolute(x[m]) >= cutoff)
            y[m] = x[m] >= 0 ? c : -c;
        else
            y[m] = x[m];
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
void thresholdSearch(const GroupLayout &layout, int32_t g, double *y, int32_t k, Order &order)
{
    const double t = layout.x[layout.n + g];
    double s = 0.0;
    for (int32_t l = 0; l < k; ++l) {
        const double current = order.take();
        s = s + current;
        const double c = (t + s) / static_cast<double>(l + 2);
        if (c > 0 && c > order.peek()) {
            clipGroup(layout, g, y, c, current);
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

void searchSorted(const GroupLayout &layout, int32_t g, double *y, double *magnitudes, int32_t k)
{
    quickSort(magnitudes, 0, k);
    SortedOrder order{magnitudes, 0};
    thresholdSearch(layout, g, y, k, order);
}

void searchHeap(const GroupLayout &layout, int32_t g, double *y, double *magnitudes, int32_t k)
{
    buildMagnitudeHeap(magnitudes, k + 1);
    HeapOrder order{magnitudes, k + 1};
    thresholdSearch(layout, g, y, k, order);
}

// Fills magnitudes[0 .. k] (k members and one appended +0.0); returns whether
// one of them is NaN.
bool fillMagnitudes(const double *memberValues, int32_t k, double *magnitudes)
{
    bool anyNaN = false;
    for (int32_t i = 0; i < k; ++i) {
        magnitudes[i] = absolute(memberValues[i]);
        anyNaN = anyNaN || magnitudes[i] != magnitudes[i];
    }
    magnitudes[k] = 0.0;
    return anyNaN;
}

}  // namespace

void projectMaxNormGroup(const GroupLayout &layout, int32_t g, double *y, double *memberValues,
                         double *magnitudes)
{
    const int32_t k = gatherOrCopyInside(layout, g, y, memberValues);
    if (k < 0)
        return;
    if (fillMagnitudes(memberValues, k, magnitudes))
        searchSorted(layout, g, y, magnitudes, k);
    else
        searchHeap(layout, g, y, magnitudes, k);
}

void projectMaxNormGroupSorted(const GroupLayout &layout, int32_t g, double *y, double *memberValues,
                               double *magnitudes)
{
    const int32_t k = gatherOrCopyInside(layout, g, y, memberValues);
    if (k < 0)
        return;
    fillMagnitudes(memberValues, k, magnitudes);
    searchSorted(layout, g, y, magnitudes, k);
}
