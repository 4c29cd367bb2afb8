// The history update is a plain copy: no arithmetic touches the values, so
// NaN payloads and signed zeros arrive bit for bit. Positions are 32-bit
// signed; the entry guarantees the last one fits.
#include "insert_correction_pair.h"

void insertCorrectionPair(const double *vecA, const double *vecB, double *histA, double *histB,
                          int32_t m, int32_t lbfgs_end)
{
    if (m <= 0)
        return;
    const int32_t p = (lbfgs_end - 1) * m;
    for (int32_t k = 0; k < m; ++k) {
        histB[p + k] = vecB[k];
        histA[p + k] = vecA[k];
    }
}
