// pairstash(vecA, vecB, histA, histB, ignored, lbfgs_end): writes vecA and vecB
// into column lbfgs_end of histA and histB, in place, returning nothing.
// The host calls keep their documented order (data pointers, the ignored
// scalar, lbfgs_end, then its class test); after the class test, every
// argument that would make the write land outside the histories, or in a
// copy the caller never sees, is refused before anything is written.
#include "../host/host_errors.h"
#include "../host/host_sizes.h"
#include "../host/mex_api.h"
#include "conetools/correction_pair.h"

namespace {

const char module[] = "pairstash";

// Truncation toward zero; values no int32 holds (only possible for a
// non-int32 argument, which is refused next) become 0 instead of undefined.
int32_t truncateToInt32(double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return 0;
    return static_cast<int32_t>(value);
}

// Whether the host can give the array's value as a scalar: a host may refuse
// to for an empty array or a container, and then ends the call with an error
// of its own that does not say which argument was wrong.
bool holdsScalar(const mxArray *array)
{
    return mxGetNumberOfElements(array) > 0 && (mxIsNumeric(array) || mxIsLogical(array) || mxIsChar(array));
}

// mxIsDouble, not the class name: by the time this runs mxGetPr has been
// called, and some hosts then hand back a private copy whose class name they
// no longer report (Octave 11 for a range), though they still report it as
// double.
void requireRealDouble(const char *name, const mxArray *array)
{
    if (!mxIsDouble(array) || mxIsSparse(array) || mxIsComplex(array))
        raiseArgumentError(module, "badClass", "%s must be a real full double array", name);
}

void requireInPlace(const char *name, const mxArray *array)
{
    if (!hostWritesReachCaller(array))
        raiseArgumentError(module, "notInPlace",
                           "%s is not stored as a plain matrix, so an in-place write would not reach it; "
                           "pass a full double matrix (for instance %s = double(%s) + 0)", name, name, name);
}

}  // namespace

void mexFunction(int /*nlhs*/, mxArray * /*plhs*/[], int nrhs, const mxArray *prhs[])
{
    if (nrhs < 6)
        raiseArgumentError(module, "notEnoughInputs",
                           "expected 6 inputs (vecA, vecB, histA, histB, ignored, lbfgs_end), got %d", nrhs);
    const double *vecA = mxGetPr(prhs[0]);
    const double *vecB = mxGetPr(prhs[1]);
    double *histA = mxGetPr(prhs[2]);
    double *histB = mxGetPr(prhs[3]);
    // Arguments 5 and 6 are read before the class test, as far as they hold
    // a value; what does not is refused after it, so the test keeps its turn.
    const bool ignoredReadable = holdsScalar(prhs[4]);
    if (ignoredReadable)
        (void)mxGetScalar(prhs[4]);
    const bool endReadable = holdsScalar(prhs[5]);
    const int32_t lbfgs_end = endReadable ? truncateToInt32(mxGetScalar(prhs[5])) : 0;
    if (!mxIsClass(prhs[5], "int32"))
        mexErrMsgTxt("lbfgs_end must be int32");
    if (!ignoredReadable)
        raiseArgumentError(module, "badClass", "ignored must be a numeric scalar");
    if (!endReadable)
        raiseArgumentError(module, "badColumn", "lbfgs_end is empty");

    requireRealDouble("vecA", prhs[0]);
    requireRealDouble("vecB", prhs[1]);
    requireRealDouble("histA", prhs[2]);
    requireRealDouble("histB", prhs[3]);
    requireInPlace("histA", prhs[2]);
    requireInPlace("histB", prhs[3]);
    const int64_t rows = hostDimension(prhs[2], 0);
    if (rows < 0 || rows > INT32_MAX)
        raiseArgumentError(module, "tooLarge", "histA has more than 2^31 - 1 rows");
    const int32_t m = static_cast<int32_t>(rows);
    if (m > 0) {
        const size_t columns = mxGetNumberOfElements(prhs[2]) / static_cast<size_t>(m);
        if (lbfgs_end < 1 || static_cast<size_t>(lbfgs_end) > columns)
            raiseArgumentError(module, "badColumn", "lbfgs_end = %d is not a column of histA (1..%d)", lbfgs_end,
                               static_cast<int>(columns > 0x7fffffff ? 0x7fffffff : columns));
        if (mxGetNumberOfElements(prhs[0]) < static_cast<size_t>(m))
            raiseArgumentError(module, "tooShort", "vecA has fewer than the %d elements of a histA column", m);
        if (mxGetNumberOfElements(prhs[1]) < static_cast<size_t>(m))
            raiseArgumentError(module, "tooShort", "vecB has fewer than the %d elements of a histA column", m);
        // At most the elements of histA (lbfgs_end is one of its columns),
        // so the product fits 64 bits.
        const uint64_t lastPosition = static_cast<uint64_t>(lbfgs_end) * static_cast<uint64_t>(m) - 1;
        if (lastPosition > hostLastPosition)
            raiseArgumentError(module, "tooLarge", "column %d of a %d-row history ends beyond position 2^31 - 1",
                               lbfgs_end, m);
        if (static_cast<uint64_t>(mxGetNumberOfElements(prhs[3])) < lastPosition + 1)
            raiseArgumentError(module, "tooShort", "histB has fewer than lbfgs_end * %d = %.0f elements", m,
                               static_cast<double>(lastPosition + 1));
    }
    conetools::insertCorrectionPair(vecA, vecB, histA, histB, m, lbfgs_end);
}
