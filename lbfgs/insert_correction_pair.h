// Writing one L-BFGS correction pair into column lbfgs_end of the history.
#ifndef LBFGS_INSERT_CORRECTION_PAIR_H
#define LBFGS_INSERT_CORRECTION_PAIR_H

#include <stdint.h>

// Copies vecA[0..m-1] into histA and vecB[0..m-1] into histB at linear
// positions (lbfgs_end - 1) * m .. lbfgs_end * m - 1, the 1-based column
// lbfgs_end of an m-row matrix. Nothing is written when m <= 0. For each row,
// histB is written before histA, so when both histories are one buffer the
// column ends up holding vecA.
void insertCorrectionPair(const double *vecA, const double *vecB, double *histA, double *histB,
                          int32_t m, int32_t lbfgs_end);

#endif
