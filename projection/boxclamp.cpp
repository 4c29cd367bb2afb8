// boxclamp(x, groupStart, groupMembers): projects every group of x, with its
// bound, onto the max-norm cone. The entry checks and reads the inputs, takes
// the rule's two scratch arrays (sized for the largest group) before y is
// created, runs the driver, and frees the scratch after the last group.
#include "../host/host_errors.h"
#include "../host/mex_api.h"
#include "max_norm_rule.h"
#include "project_groups.h"
#include "projection_entry.h"

void mexFunction(int /*nlhs*/, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    const CheckedLayout checked = readGroupLayout("boxclamp", nrhs, prhs);
    if (checked.largestGroup == INT32_MAX)
        raiseArgumentError("boxclamp", "tooLarge", "a group of 2^31 - 1 members is beyond what this module can sort");
    // Sized for the largest group of this call, so that many small groups
    // do not take (and zero) scratch as long as x.
    const int32_t scratchCount = checked.largestGroup > 0 ? checked.largestGroup : 1;

    double *memberValues = static_cast<double *>(mxCalloc(static_cast<size_t>(scratchCount), sizeof(double)));
    double *magnitudes = static_cast<double *>(mxCalloc(static_cast<size_t>(scratchCount) + 1 + magnitudePadding, sizeof(double)));
    double *y = createProjectionOutput(plhs, prhs[0]);
    projectGroups(checked.layout, y, [memberValues, magnitudes](const GroupLayout &layout, int32_t g, double *out) {
        projectMaxNormGroup(layout, g, out, memberValues, magnitudes);
    });
    mxFree(memberValues);
    mxFree(magnitudes);
}
