// The history update is a plain copy: no arithmetic touches the values, so
// NaN payloads and signed zeros arrive bit for bit. Positions are
// pointer-wide, so a history of more than 2^31 - 1 elements is addressed
// whole where the build's address space holds one; the entry guarantees that
// the last position lies inside both histories.
#include "conetools/correction_pair.h"

#include <stddef.h>
#include <stdint.h>

namespace conetools {

namespace {

bool overlap(const double *a, const double *b, int32_t count)
{
    const uintptr_t first = reinterpret_cast<uintptr_t>(a);
    const uintptr_t second = reinterpret_cast<uintptr_t>(b);
    const uintptr_t bytes = static_cast<uintptr_t>(count) * sizeof(double);
    return first < second + bytes && second < first + bytes;
}

}  // namespace

void insertCorrectionPair(const double *vecA, const double *vecB, double *histA, double *histB,
                          int32_t m, int32_t lbfgs_end)
{
    if (m <= 0)
        return;
    const ptrdiff_t p = static_cast<ptrdiff_t>(lbfgs_end - 1) * m;
    double *columnA = histA + p;
    double *columnB = histB + p;
    // Apart from each other, the two copies are plain block copies; only
    // storage shared between the four ranges needs the row-by-row order.
    if (!overlap(columnA, columnB, m) && !overlap(columnA, vecA, m) && !overlap(columnA, vecB, m) &&
        !overlap(columnB, vecA, m) && !overlap(columnB, vecB, m)) {
        __builtin_memcpy(columnB, vecB, static_cast<size_t>(m) * sizeof(double));
        __builtin_memcpy(columnA, vecA, static_cast<size_t>(m) * sizeof(double));
        return;
    }
    for (int32_t k = 0; k < m; ++k) {
        histB[p + k] = vecB[k];
        histA[p + k] = vecA[k];
    }
}

}  // namespace conetools
