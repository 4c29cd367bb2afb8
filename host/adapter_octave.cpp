// Maps the 32-bit host operations onto Octave's own MEX interface, for the
// modules built with mkoctfile. Operations whose C signature Octave shares
// (mxGetPr, mxCalloc, mexErrMsgTxt, ...) bind to Octave's directly; this file
// supplies only those that differ: the 32-bit dimension calls, which narrow
// Octave's 64-bit dimensions with a check, and the in-place write query.
#include <cstdint>

// Octave's C header makes mxArray opaque; its C++ class is needed here to
// ask whether an array still wraps the caller's own value.
#include "mxarray.h"
#include "mexproto.h"

extern "C" {

// Octave dimensions narrowed to 32 bits; a dimension that does not fit reads
// as -1, which the entries refuse. The copy lives in host-managed memory that
// Octave releases when the call ends.
const int32_t *mxGetDimensions_700(const mxArray *array)
{
    const mwSize count = mxGetNumberOfDimensions(array);
    const mwSize *dims = mxGetDimensions(array);
    int32_t *narrowed = static_cast<int32_t *>(mxMalloc(static_cast<size_t>(count) * sizeof(int32_t)));
    for (mwSize d = 0; d < count; ++d)
        narrowed[d] = dims[d] <= INT32_MAX ? static_cast<int32_t>(dims[d]) : -1;
    return narrowed;
}

int32_t mxGetNumberOfDimensions_700(const mxArray *array)
{
    const mwSize count = mxGetNumberOfDimensions(array);
    return count <= INT32_MAX ? static_cast<int32_t>(count) : -1;
}

mxArray *mxCreateNumericArray_700(int32_t ndim, const int32_t *dims, int classId, int complexity)
{
    mwSize wide[2] = {0, 0};
    mwSize *wideDims = ndim <= 2 ? wide : static_cast<mwSize *>(mxMalloc(static_cast<size_t>(ndim) * sizeof(mwSize)));
    for (int32_t d = 0; d < ndim; ++d)
        wideDims[d] = dims[d];
    return mxCreateNumericArray(ndim, wideDims, static_cast<mxClassID>(classId), static_cast<mxComplexity>(complexity));
}

// Octave hands a module the caller's own storage while the array is still the
// caller's value; storage it had to convert first (a range, say) is a private
// copy, and writes into it would be lost.
bool hostWritesReachCaller(const mxArray *array)
{
    return array->is_octave_value();
}

}
