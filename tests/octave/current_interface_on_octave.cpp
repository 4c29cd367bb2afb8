// The current interface's dimension operations on Octave, whose own
// dimensions are 64-bit already: linked into the modules that the stand-in
// mex (standin_mex.m) builds, so that what build_modules hands a host's mex
// runs in Octave.
#include <cstddef>

#include "mex.h"

static_assert(sizeof(mwSize) == sizeof(size_t), "Octave's dimensions are 64-bit");

extern "C" {

const size_t *mxGetDimensions_730(const mxArray *array)
{
    return reinterpret_cast<const size_t *>(mxGetDimensions(array));
}

size_t mxGetNumberOfDimensions_730(const mxArray *array)
{
    return static_cast<size_t>(mxGetNumberOfDimensions(array));
}

mxArray *mxCreateNumericArray_730(size_t ndim, const size_t *dims, int classId, int complexity)
{
    return mxCreateNumericArray(static_cast<mwSize>(ndim), reinterpret_cast<const mwSize *>(dims),
                                static_cast<mxClassID>(classId), static_cast<mxComplexity>(complexity));
}

}
