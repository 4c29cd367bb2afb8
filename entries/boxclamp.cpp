// boxclamp(x, groupStart, groupMembers): projects every group of x, with its
// bound, onto the max-norm cone. The entry checks and reads the inputs, takes
// the rule's two scratch arrays (sized for the largest group) before y is
// created, runs the driver, and frees the scratch after the last group.
#include "../host/host_errors.h"
#include "../host/mex_api.h"
#include "conetools/max_norm_rule.h"
#include "projection_entry.h"

void mexFunction(int /*nlhs*/, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    const CheckedLayout checked = readGroupLayout("boxclamp", nrhs, prhs);
    if (checked.largestGroup == INT32_MAX)
        raiseArgumentError("boxclamp", "tooLarge", "a group of 2^31 - 1 members is beyond what this module can sort");
    // Sized for the largest group of this call, so that many small groups
    // do not take (and zero) scratch as long as x.
    const conetools::MaxNormScratchSize size = conetools::maxNormScratchSize(checked.largestGroup);
    const conetools::MaxNormScratch scratch{static_cast<double *>(mxCalloc(size.memberValues, sizeof(double))),
                                            static_cast<double *>(mxCalloc(size.magnitudes, sizeof(double)))};
    double *y = createProjectionOutput(plhs, prhs[0]);
    conetools::projectMaxNormGroups(checked.layout, y, scratch);
    mxFree(scratch.memberValues);
    mxFree(scratch.magnitudes);
}
