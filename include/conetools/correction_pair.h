// Writing one L-BFGS correction pair (s, y) into column lbfgs_end of the
// history matrices S and Y.
#ifndef CONETOOLS_CORRECTION_PAIR_H
#define CONETOOLS_CORRECTION_PAIR_H

#include <stdint.h>

namespace conetools {

// Copies the step s = vecA[0..m-1] into S = histA and the gradient change
// y = vecB[0..m-1] into Y = histB, at linear positions (lbfgs_end - 1) * m ..
// lbfgs_end * m - 1: the 1-based column lbfgs_end of matrices of m rows.
// Nothing is written when m <= 0. For each row, Y is written before S, so
// when both histories are one buffer the column ends up holding s.
void insertCorrectionPair(const double *vecA, const double *vecB, double *histA, double *histB, int32_t m,
                          int32_t lbfgs_end);

}  // namespace conetools

#endif
