// The steps shared by the entries of boxclamp and ballshrink: read the three
// inputs into a GroupLayout, refusing any argument that the projection could
// not address safely, and create the output y with the shape of x.
#ifndef CONETOOLS_PROJECTION_ENTRY_H
#define CONETOOLS_PROJECTION_ENTRY_H

#include <stdint.h>

#include "../host/mex_api.h"
#include "conetools/group_layout.h"

struct CheckedLayout {
    conetools::GroupLayout layout;
    int32_t largestGroup;  // most member positions of any one group (0 without groups)
};

// Raises an error naming the module and the argument, before anything is
// allocated or written, unless x is a real or complex full double array,
// groupStart and groupMembers are int32, G fits in x, and every member
// position lies in groupMembers and every member index in 0 .. n-1.
CheckedLayout readGroupLayout(const char *module, int nrhs, const mxArray *prhs[]);

// Creates y with the first two dimensions of x in output slot 0 and returns
// its data.
double *createProjectionOutput(mxArray *plhs[], const mxArray *x);

#endif
