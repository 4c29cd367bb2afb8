// Dimensions as the entries read them, whichever host interface the build
// speaks: the legacy one (32-bit signed dimensions, one beyond 2^31 - 1
// reported as -1) or the current one (size_t dimensions). host_sizes.cpp is
// the one place that calls the interface's dimension operations; the build
// setting CONETOOLS_HOST_SIZES_64 picks the current interface.
#ifndef HOST_HOST_SIZES_H
#define HOST_HOST_SIZES_H

#include <stddef.h>
#include <stdint.h>

#include "mex_api.h"

// Number of dimensions, at least 2.
size_t hostDimensionCount(const mxArray *array);

// Dimension d (below hostDimensionCount) as the host gives it; -1 on the
// legacy interface for a dimension beyond 2^31 - 1.
int64_t hostDimension(const mxArray *array, size_t d);

// A new real double array with the first two dimensions of source, which
// the caller has checked to be addressable.
mxArray *hostCreateDoubleLike(const mxArray *source);

// The last linear position into a history that pairstash may address:
// 2^31 - 1 on the legacy interface, whose offsets are 32-bit; on the current
// one, any position that the history's storage holds.
extern const uint64_t hostLastPosition;

#endif
