// ballshrink(x, groupStart, groupMembers): projects every group of x, with its
// bound, onto the Euclidean-norm cone. Same checks, layout and driver as
// boxclamp; the rule needs no scratch memory.
#include "../host/mex_api.h"
#include "conetools/euclidean_rule.h"
#include "projection_entry.h"

void mexFunction(int /*nlhs*/, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    const CheckedLayout checked = readGroupLayout("ballshrink", nrhs, prhs);
    double *y = createProjectionOutput(plhs, prhs[0]);
    conetools::projectEuclideanGroups(checked.layout, y);
}
