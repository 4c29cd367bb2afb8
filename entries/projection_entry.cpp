/*
 * Turns the three host arrays into a GroupLayout that a projection can index without further
 * checks, and creates the output array. Class and shape checks run first, because the layout's
 * pointers and sizes are derived from them. One pass of checkGroupLayout then settles a good
 * input; only when it reports a problem does a slower walk look for the group or index to name.
 * The code relies on raiseArgumentError not returning, since each step uses what the previous ones
 * established.
 */
#include "projection_entry.h"

#include "../host/host_errors.h"
#include "../host/host_sizes.h"
#include "conetools/layout_check.h"

namespace {

// Dimensions of an input that the entries use, all checked to be addressable:
// every dimension fits 32 bits, and the first column really holds rows
// elements (no later dimension is 0 while rows > 0).
int32_t checkedRows(const char *module, const char *name, const mxArray *array)
{
    const size_t count = hostDimensionCount(array);
    for (size_t d = 0; d < count; ++d) {
        const int64_t extent = hostDimension(array, d);
        if (extent < 0 || extent > INT32_MAX)
            raiseArgumentError(module, "tooLarge",
                               "%s has a dimension beyond 2^31 - 1, which this module cannot address", name);
    }
    const int32_t rows = static_cast<int32_t>(hostDimension(array, 0));
    // A 5-by-0 array reports 5 rows but holds 0 elements, so it is refused here; a 0-by-5 array
    // passes with 0 rows.
    if (mxGetNumberOfElements(array) < static_cast<size_t>(rows))
        raiseArgumentError(module, "badShape", "%s has %d rows but no column to hold them", name, rows);
    return rows;
}

// A sparse array is refused even when its class matches, because its data pointer covers only the
// stored nonzeros, not every position.
void requireClass(const char *module, const char *name, const mxArray *array, const char *className)
{
    if (!mxIsClass(array, className) || mxIsSparse(array))
        raiseArgumentError(module, "badClass", "%s must be a full %s array", name, className);
}

}  // namespace

CheckedLayout readGroupLayout(const char *module, int nrhs, const mxArray *prhs[])
{
    if (nrhs < 3)
        raiseArgumentError(module, "notEnoughInputs",
                           "expected 3 inputs (x, groupStart, groupMembers), got %d", nrhs);
    const mxArray *xArray = prhs[0];
    const mxArray *startArray = prhs[1];
    const mxArray *membersArray = prhs[2];
    requireClass(module, "x", xArray, "double");
    requireClass(module, "groupStart", startArray, "int32");
    requireClass(module, "groupMembers", membersArray, "int32");
    const int32_t xRows = checkedRows(module, "x", xArray);
    const int32_t startRows = checkedRows(module, "groupStart", startArray);
    if (startRows < 1)
        raiseArgumentError(module, "badShape", "groupStart must have at least one row (G + 1 offsets)");
    // Must precede the subtraction that gives n, which would otherwise go negative.
    if (startRows - 1 > xRows)
        raiseArgumentError(module, "badShape",
                           "x has %d rows, fewer than the %d groups that groupStart gives", xRows, startRows - 1);
    // Counts every element, not just the first column, so groupMembers may have any shape.
    const size_t memberPositions = mxGetNumberOfElements(membersArray);

    CheckedLayout checked;
    conetools::GroupLayout &layout = checked.layout;
    layout.x = mxGetPr(xArray);
    layout.groupStart = reinterpret_cast<const int32_t *>(mxGetPr(startArray));
    layout.groupMembers = reinterpret_cast<const int32_t *>(mxGetPr(membersArray));
    layout.G = startRows - 1;
    // The last G rows of x hold the bounds: 12 rows of x with 3 offsets give G = 2 and n = 10.
    layout.n = xRows - layout.G;

    const conetools::LayoutCheck quick = conetools::checkGroupLayout(layout, memberPositions);
    if (quick.addressable) {
        checked.largestGroup = quick.largestGroup;
        return checked;
    }
    // Something is out of range: name the first bad offset or index, in
    // group order, as the check goes group by group.
    checked.largestGroup = 0;
    for (int32_t g = 0; g < layout.G; ++g) {
        const int32_t first = layout.groupStart[g];
        const int32_t end = layout.groupStart[g + 1];
        // An empty or decreasing range has no positions to read, so its offsets are not
        // range-checked, whatever their values.
        if (end <= first)
            continue;
        // Testing first < 0 first matters: past it, end > first >= 0, so the cast to size_t cannot
        // wrap and end - first cannot overflow.
        if (first < 0 || static_cast<size_t>(end) > memberPositions)
            raiseArgumentError(module, "badOffset",
                               "group %d covers positions %d to %d, outside groupMembers (%d entries, counted from 0)",
                               g + 1, first, end - 1, static_cast<int>(memberPositions > 0x7fffffff ? 0x7fffffff : memberPositions));
        for (int32_t p = first; p < end; ++p) {
            const int32_t m = layout.groupMembers[p];
            if (m < 0 || m >= layout.n)
                raiseArgumentError(module, "badIndex",
                                   "groupMembers(%d) = %d is not a variable index in 0..%d", p + 1, m, layout.n - 1);
        }
        if (end - first > checked.largestGroup)
            checked.largestGroup = end - first;
    }
    // Reached when no non-empty group has a bad offset or index; the layout is then accepted with
    // the size found here.
    return checked;
}

double *createProjectionOutput(mxArray *plhs[], const mxArray *x)
{
    mxArray *y = hostCreateDoubleLike(x);
    plhs[0] = y;
    return mxGetPr(y);
}
