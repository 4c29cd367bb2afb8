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
#include "max_norm_rule.h"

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

void projectMaxNormGroup(const GroupLayout &layout, int32_t g, double *y,
                         double *memberValues, double *magnitudes)
{
    const double *x = layout.x;
    const int32_t *members = layout.groupMembers;
    const int32_t first = layout.groupStart[g];
    const int32_t end = layout.groupStart[g + 1];

    int32_t k = 0;
    for (int32_t p = first; p < end; ++p)
        memberValues[k++] = x[members[p]];
    const double t = x[layout.n + g];

    bool inside = true;
    for (int32_t i = 0; i < k; ++i) {
        if (absolute(memberValues[i]) > t) {
            inside = false;
            break;
        }
    }
    if (inside) {
        for (int32_t p = first; p < end; ++p)
            y[members[p]] = x[members[p]];
        y[layout.n + g] = t;
        return;
    }

    for (int32_t i = 0; i < k; ++i)
        magnitudes[i] = absolute(memberValues[i]);
    magnitudes[k] = 0.0;
    quickSort(magnitudes, 0, k);

    double s = 0.0;
    for (int32_t l = 0; l < k; ++l) {
        s = s + magnitudes[l];
        const double c = (t + s) / static_cast<double>(l + 2);
        if (c > 0 && c > magnitudes[l + 1]) {
            const double cutoff = magnitudes[l];
            for (int32_t p = first; p < end; ++p) {
                const int32_t m = members[p];
                if (absolute(x[m]) >= cutoff)
                    y[m] = x[m] >= 0 ? c : -c;
                else
                    y[m] = x[m];
            }
            y[layout.n + g] = c;
            return;
        }
    }

    for (int32_t p = first; p < end; ++p)
        y[members[p]] = 0.0;
    y[layout.n + g] = 0.0;
}
