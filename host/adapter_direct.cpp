// For hosts that implement the 32-bit interface themselves (the cross-built
// deliverables): every host operation is imported as is, and mxGetPr hands out the
// array's own storage, so an in-place write always reaches the caller.
#include "mex_api.h"

bool hostWritesReachCaller(const mxArray * /*array*/)
{
    return true;
}
