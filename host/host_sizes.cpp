/*
 * Reads dimensions and creates arrays through whichever host interface the build selects, giving
 * callers the same types either way.
 */
#include "host_sizes.h"

#ifdef CONETOOLS_HOST_SIZES_64

size_t hostDimensionCount(const mxArray *array)
{
    return mxGetNumberOfDimensions_730(array);
}

int64_t hostDimension(const mxArray *array, size_t d)
{
    const size_t extent = mxGetDimensions_730(array)[d];
    // No host array has a dimension beyond what 63 bits count: its elements
    // would not fit an address space.
    return extent <= static_cast<size_t>(INT64_MAX) ? static_cast<int64_t>(extent) : INT64_MAX;
}

mxArray *hostCreateDoubleLike(const mxArray *source)
{
    return mxCreateNumericArray_730(2, mxGetDimensions_730(source), mxDOUBLE_CLASS, mxREAL);
}

// The header's extern declaration gives this const external linkage; without it the definition
// would stay local to this file.
const uint64_t hostLastPosition = UINT64_MAX;

#else

size_t hostDimensionCount(const mxArray *array)
{
    const mwSize count = mxGetNumberOfDimensions_700(array);
    // A count reported as -1 becomes 0, since a bare cast would turn it into a huge size_t.
    return count < 0 ? 0 : static_cast<size_t>(count);
}

int64_t hostDimension(const mxArray *array, size_t d)
{
    return mxGetDimensions_700(array)[d];
}

mxArray *hostCreateDoubleLike(const mxArray *source)
{
    return mxCreateNumericArray_700(2, mxGetDimensions_700(source), mxDOUBLE_CLASS, mxREAL);
}

const uint64_t hostLastPosition = INT32_MAX;

#endif
